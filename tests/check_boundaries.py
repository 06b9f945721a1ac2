#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The boundaries of the tree: the program includes only the platform's public headers and its own, and the
portable core includes no SDL, X11 or fontconfig header and names no backend. Run from the source folder, or
with it as the only argument; exits 1 and lists every offending line."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
PROGRAM_FOLDERS = ["shell", "clock", "display", "settings", "power"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The standard library's headers have no extension; C's come as <cxxx> or <xxx.h> from the C library.
C_HEADERS = {"stdint.h", "stddef.h", "string.h", "stdio.h", "stdlib.h", "wchar.h"}
BACKEND_HEADER = re.compile(r"^(SDL[^/]*\.h|SDL2/.*|X11/.*|fontconfig/.*|ft2build\.h|freetype/.*)$")
BACKEND_NAME = re.compile(r"\b(Sdl\w*|SDL_\w+|X11\w*|Xlib|Fc[A-Z]\w*|TTF_\w+)\b")


def source_files(folder):
    return sorted(p for p in (ROOT / folder).rglob("*") if p.suffix in (".cpp", ".h"))


def program_problems():
    own = {p.name for f in PROGRAM_FOLDERS for p in (ROOT / f).glob("*.h")} | {"resource.h"}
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


def main():
    problems = list(program_problems()) + list(core_problems())
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} boundary problem(s)")
        return 1
    print("boundaries hold: the program includes only <win/...> and its own headers; the core names no backend")
    return 0


if __name__ == "__main__":
    sys.exit(main())
