#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted as the repository's .clang-format
# says, with clang-format 14 (Debian 12's). Names each file that drifts and exits 1.
#
#   scripts/check-format.sh [--fix]
#
# --fix   formats the drifting files in place instead (what `--target format` runs)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
    --fix) fix=1 ;;
    "") ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "check-format.sh: unknown argument $1" >&2; exit 1 ;;
esac

clang_format=$(command -v clang-format-14 || true)
if [ -z "$clang_format" ]; then
    echo "check-format.sh: clang-format-14 not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format.sh: git lists no C++ files" >&2
    exit 1
fi

drift=()
for f in "${files[@]}"; do
    if ! "$clang_format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        drift+=("$f")
    fi
done

if [ ${#drift[@]} -eq 0 ]; then
    echo "check-format.sh: ${#files[@]} files, all formatted"
    exit 0
fi
if [ "$fix" -eq 1 ]; then
    "$clang_format" -i "${drift[@]}"
    printf 'formatted %s\n' "${drift[@]}"
    exit 0
fi
printf 'not formatted: %s\n' "${drift[@]}" >&2
echo "check-format.sh: ${#drift[@]} of ${#files[@]} files drift from .clang-format;" \
    "run scripts/check-format.sh --fix" >&2
exit 1
