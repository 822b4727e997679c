#!/usr/bin/env bash
# Builds the Debian package from a Release tree of its own and checks it as the
# distribution would:
#  - a Release build with Debian's hardening flags (dpkg-buildflags) and debug
#    information, of the installed programs only, in build-package/;
#  - cpack makes sorvane_VERSION_ARCH.deb (stripped programs, dependencies from
#    dpkg-shlibdeps plus the plugins and fonts) and sorvane-dbgsym_VERSION_ARCH.ddeb
#    (their debug symbols, by build id);
#  - lintian, appstreamcli validate --no-net and desktop-file-validate on what the
#    package holds; any error fails the script.
#
#   scripts/package.sh [--build DIR]
#
# --build DIR   build folder (default: build-package); the packages land in DIR/packages
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-package
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "package.sh: unknown argument $1" >&2; exit 1 ;;
    esac
done

scripts/install-deps.sh

# Time stamps (manual pages, archives) come from the changelog's last entry.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# Debian's compiler and linker flags, hardening included; the source path is mapped away.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Release optimisation, with -g from dpkg-buildflags for the debug-symbol package.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DBUILD_TESTING=OFF -DSORVANE_BENCHMARKS=OFF "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

out="$build/packages"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/packages")
rm -rf "$out/_CPack_Packages"

deb=$(ls "$out"/sorvane_*.deb)
echo "package.sh: built $(ls "$out"/*.*deb | tr '\n' ' ')"

# The installed tree before cpack strips it, against the package's Installed-Size.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/unstripped" cmake --install "$build" >/dev/null
dpkg-deb -x "$deb" "$stage/root"
echo "package.sh: installed size $(du -sk "$stage/unstripped" | cut -f1) KiB unstripped," \
     "$(dpkg-deb -f "$deb" Installed-Size) KiB in the package"

failed=0
# Errors fail; warnings and the rest are printed.
if ! lintian --fail-on error --display-info "$deb"; then
    echo "package.sh: lintian reports errors" >&2
    failed=1
fi
for metainfo in "$stage"/root/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net "$metainfo" || { echo "package.sh: $metainfo is not valid" >&2; failed=1; }
done
for desktop in "$stage"/root/usr/share/applications/*.desktop; do
    desktop-file-validate "$desktop" || { echo "package.sh: $desktop is not valid" >&2; failed=1; }
done
exit "$failed"
