#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The boundaries of the tree: the program includes only the platform's public headers and its own, its folders
include each other only downwards in PROGRAM_ORDER, the portable core includes no SDL, X11 or fontconfig header
and names no backend, and the core's areas include and call each other only downwards in CORE_ORDER. Run from
the source folder, or with it as the only argument; exits 1 and lists every offending line."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
# The program's rooms, lowest first: each includes only its own headers, those of the rooms before it, and the
# headers every room shares (the game's record and its time rules, the settings store, and what the shell holds
# for the whole program). The settings' dialogs run over the game; the shell, last, routes the main window's
# messages to all of them.
PROGRAM_ORDER = ["power", "display", "clock", "settings", "shell"]
PROGRAM_FOLDERS = PROGRAM_ORDER
PROGRAM_SHARED = {"clock/game_state.h", "clock/time_control.h", "settings/settings_store.h", "shell/shell.h"}
# The core's areas, lowest first: a file includes the headers of its own area and of those before it, and calls
# only what they declare or define. What a lower area needs from a higher one at run time (the window a device
# context paints, the windows the screen composes, a raise request, F10 for the menu bar) it asks through a hook
# the higher one registers, or through the backend (backend.h, the seam, which any area may include and which
# includes only what CORE_SEAM_LIMIT and the areas before it hold).
CORE_ORDER = ["formats", "kernel", "registry", "gdi", "user", "sound", "shell"]
CORE_SEAM_LIMIT = "kernel"
CORE_INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/[^"]+"')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The standard library's headers have no extension; C's come as <cxxx> or <xxx.h> from the C library.
C_HEADERS = {"stdint.h", "stddef.h", "string.h", "stdio.h", "stdlib.h", "wchar.h"}
BACKEND_HEADER = re.compile(r"^(SDL[^/]*\.h|SDL2/.*|X11/.*|fontconfig/.*|ft2build\.h|freetype/.*)$")
BACKEND_NAME = re.compile(r"\b(Sdl\w*|SDL_\w+|X11\w*|Xlib|Fc[A-Z]\w*|TTF_\w+)\b")


def source_files(folder):
    return sorted(p for p in (ROOT / folder).rglob("*") if p.suffix in (".cpp", ".h"))


def program_problems():
    own = {p.name for f in PROGRAM_FOLDERS for p in (ROOT / f).glob("*.h")} | {"resource.h"}
    home = {p.name: f for f in PROGRAM_FOLDERS for p in (ROOT / f).glob("*.h")}
    for folder in PROGRAM_FOLDERS:
        for path in source_files(folder):
            for number, line in enumerate(path.read_text().splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                allowed = (kind == "<" and (name.startswith("win/") or "." not in name or name in C_HEADERS)) or (
                    kind == '"' and name in own)
                if not allowed:
                    close = ">" if kind == "<" else '"'
                    yield f"{path.relative_to(ROOT)}:{number}: the program includes {kind}{name}{close}"
                elif kind == '"' and name in home:
                    other = home[name]
                    if (PROGRAM_ORDER.index(other) > PROGRAM_ORDER.index(folder)
                            and f"{other}/{name}" not in PROGRAM_SHARED):
                        yield (f"{path.relative_to(ROOT)}:{number}: {folder}/ includes {other}/{name}, a room after "
                               f"it in {' < '.join(PROGRAM_ORDER)}")


def core_problems():
    for path in source_files("platform/core"):
        for number, line in enumerate(path.read_text().splitlines(), 1):
            m = INCLUDE.match(line)
            if m and BACKEND_HEADER.match(m.group(2)):
                yield f"{path.relative_to(ROOT)}:{number}: the core includes a backend header {m.group(2)}"
                continue
            code = line.split("//", 1)[0]
            n = BACKEND_NAME.search(code)
            if n:
                yield f"{path.relative_to(ROOT)}:{number}: the core names the backend ({n.group(1)})"


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


# A name declared at the top level of a header (internal functions) or defined as an API entry point.
DECLARED = re.compile(r"^(?:[A-Za-z_][\w:<>,*& ]*?[\s*&])(?:WINAPI\s+)?([A-Z]\w*)\s*\(", re.M)
API_DEFINED = re.compile(r"\bWINAPI\s+([A-Z]\w*)\s*\(")
CALLED = re.compile(r"\b([A-Z]\w*)\s*\(")


def core_area_files():
    core = ROOT / "platform/core"
    for path in source_files("platform/core"):
        parts = path.relative_to(core).parts
        yield path, (parts[0] if len(parts) > 1 else None)


def core_layer_problems():
    owners = {}
    files = list(core_area_files())
    for path, area in files:
        if area is None:
            continue
        text = without_comments(path.read_text())
        names = DECLARED.findall(text) if path.suffix == ".h" else API_DEFINED.findall(text)
        for name in names:
            owners.setdefault(name, set()).add(area)
    # A name two areas declare is nobody's in particular.
    owner = {name: next(iter(areas)) for name, areas in owners.items() if len(areas) == 1}
    order = " < ".join(CORE_ORDER)
    for path, area in files:
        where = path.relative_to(ROOT)
        if area is not None and area not in CORE_ORDER:
            yield f"{where}: the area {area}/ has no place in the core's order ({order})"
            continue
        limit = CORE_ORDER.index(area) if area else CORE_ORDER.index(CORE_SEAM_LIMIT)
        text = path.read_text()
        for number, line in enumerate(text.splitlines(), 1):
            m = CORE_INCLUDE.match(line)
            if m and m.group(1) in CORE_ORDER and CORE_ORDER.index(m.group(1)) > limit:
                yield f"{where}:{number}: {area or 'the seam'} includes {m.group(1)}/, an area after it in {order}"
        if area is None:
            continue
        for name in sorted(set(CALLED.findall(without_comments(text)))):
            other = owner.get(name)
            if other and CORE_ORDER.index(other) > limit:
                yield f"{where}: {area} calls {name} of {other}/, an area after it in {order}"


def main():
    problems = list(program_problems()) + list(core_problems()) + list(core_layer_problems())
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} boundary problem(s)")
        return 1
    print("boundaries hold: the program includes only <win/...> and its own headers, its rooms downwards; the core "
          "names no backend, its areas include and call downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
