#!/usr/bin/env python3
"""Checks the include lines of src/ and tools/ against the layers of the program.

The layers are the folders src/CMakeLists.txt adds, lowest first, in the order it adds
them; `app` (the desktop program) stands on top. A folder's `ui` subfolder (added by
its own CMakeLists.txt) holds its widgets and stands above every layer without widgets,
below `app`. Rules:
  - a file includes project headers of its own layer or of a lower one;
  - a `ui` folder includes any layer without widgets and any `ui` folder, never `app`;
  - Qt Widgets headers are included only in `app` and the `ui` folders;
  - tools/ include layers without widgets, never a `ui` folder or `app`; only
    tools/measure, whose bare Qt program measures the toolkit itself and uses no project
    code, may include Qt Widgets headers.
Prints one line per fault (file:line: what) and exits 1 when there is any.

    scripts/check-layers.py
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SUBDIR = re.compile(r"^\s*add_subdirectory\(\s*([\w/]+)\s*\)", re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
TOP = "app"


def layer_order():
    """Layer folders below src/, lowest first, and the `ui` folders among them."""
    order = SUBDIR.findall((ROOT / "src/CMakeLists.txt").read_text())
    if TOP not in order or order[-1] != TOP:
        sys.exit(f"check-layers: src/CMakeLists.txt must add `{TOP}` last; it adds {order}")
    uis = []
    for layer in order:
        cmake = ROOT / "src" / layer / "CMakeLists.txt"
        if not cmake.exists():
            sys.exit(f"check-layers: src/{layer}/CMakeLists.txt is missing")
        uis += [f"{layer}/{sub}" for sub in SUBDIR.findall(cmake.read_text()) if sub == "ui"]
    return order, uis


def widget_headers():
    """Names of the Qt Widgets headers, from the installed Qt (QtWidgets/<Name>)."""
    found = set()
    for folder in Path("/usr/include").glob("*/qt6/QtWidgets"):
        found |= {p.name for p in folder.iterdir()}
    for folder in Path("/usr/include").glob("qt6/QtWidgets"):
        found |= {p.name for p in folder.iterdir()}
    if not found:
        sys.exit("check-layers: no Qt 6 Widgets headers found under /usr/include")
    return found


def tracked(prefixes):
    out = subprocess.run(["git", "ls-files", "-z", "--", *prefixes], cwd=ROOT, check=True,
                         capture_output=True).stdout.decode()
    return [p for p in out.split("\0") if p.endswith((".cpp", ".h", ".hpp", ".cc"))]


def main():
    order, uis = layer_order()
    rank = {layer: i for i, layer in enumerate(order)}
    widgets = widget_headers()
    faults = []

    def layer_of_path(parts):
        """The layer a path below src/ (or an include path) belongs to, or None."""
        if len(parts) >= 3 and "/".join(parts[:2]) in uis:
            return "/".join(parts[:2])
        return parts[0] if parts and parts[0] in rank else None

    files = tracked(["src", "tools"])
    for name in files:
        path = Path(name)
        in_tools = path.parts[0] == "tools"
        widgets_allowed = path.parts[:2] == ("tools", "measure")
        own = None if in_tools else layer_of_path(path.parts[1:])
        if not in_tools and own is None:
            faults.append(f"{name}: folder not among the layers of src/CMakeLists.txt")
            continue
        text = (ROOT / path).read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            where = f"{name}:{line}"
            kind, target = match.groups()
            parts = target.split("/")
            if kind == "<":
                if parts[0] == "QtWidgets" or (len(parts) == 1 and parts[0] in widgets):
                    if widgets_allowed:
                        continue
                    if in_tools or not (own == TOP or own in uis):
                        faults.append(f"{where}: widget header <{target}> below the widget line")
                continue
            if len(parts) == 1:
                continue  # a header beside the file: its own layer
            theirs = layer_of_path(parts)
            if theirs is None:
                continue  # not a layer of src/ (tools' own folders)
            if in_tools:
                if theirs == TOP or theirs in uis:
                    faults.append(f"{where}: a tool includes \"{target}\" of {theirs}")
            elif own == TOP or theirs == own:
                continue
            elif own in uis:
                if theirs == TOP:
                    faults.append(f"{where}: {own} includes \"{target}\" of {TOP}")
            elif theirs in uis or theirs == TOP or rank[theirs] > rank[own]:
                faults.append(f"{where}: {own} includes \"{target}\" of the higher layer {theirs}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against the layer order "
              f"{' < '.join(order[:-1])} < ui folders < {TOP}", file=sys.stderr)
        return 1
    print(f"check-layers: {len(files)} files; layers {' < '.join(order[:-1])} < {', '.join(uis)} < {TOP}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
