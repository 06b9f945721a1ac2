#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a built tree into a scratch DESTDIR with the prefix /usr and checks it as a desktop would see it:
# the files in their places, the desktop entry and the metainfo through their validators, the manual page
# through man; then packs the .deb with cpack and reads its control fields and contents back.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR PROGRAM APP_ID VERSION CMAKE CPACK
set -u

source=$1 build=$2 program=$3 app_id=$4 version=$5 cmake=$6 cpack=$7
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need() {
    for tool in "$@"; do
        command -v "${tool%%:*}" >/dev/null 2>&1 || missing="$missing ${tool#*:}"
    done
}
missing=""
need desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db lexgrog:man-db \
    dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file convert:imagemagick compare:imagemagick identify:imagemagick
if [ -n "$missing" ]; then
    echo "FAIL: the packaging checks need these Debian packages:$missing" >&2
    exit 1
fi

if [ ! -x "$program" ]; then
    echo "FAIL: $program is not built; build the project before running the tests" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pendrall-packaging.XXXXXX") || exit 1
# Every install and cpack rewrites the build tree's install_manifest.txt; the one from the user's own install,
# which they may need to uninstall, is put back afterwards.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$scratch/install_manifest.txt"
    trap 'cp -p "$scratch/install_manifest.txt" "$manifest"; rm -rf "$scratch"' EXIT
else
    trap 'rm -f "$manifest"; rm -rf "$scratch"' EXIT
fi
root=$scratch/root
export HOME="$scratch/home"
mkdir -p "$HOME"

# --- install ---------------------------------------------------------------------------------------------
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install into DESTDIR failed"
    exit 1
fi

# DESTDIR and the prefix are honoured: everything lands below $root/usr and nowhere else.
stray=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

usr=$root/usr
desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
manpage=$usr/share/man/man6/pendrall.6.gz
for f in "$usr/bin/pendrall" "$desktop" "$metainfo" "$manpage"; do
    [ -f "$f" ] || fail "missing ${f#"$root"}"
done
[ -x "$usr/bin/pendrall" ] || fail "/usr/bin/pendrall is not executable"
cmp -s "$program" "$usr/bin/pendrall" || fail "/usr/bin/pendrall is not the program just built ($program)"

# The installed program runs and reports the version the package and the documents carry.
reported=$("$usr/bin/pendrall" --version 2>&1)
[ "$reported" = "pendrall $version" ] || fail "pendrall --version says '$reported', expected 'pendrall $version'"

# --- icons -----------------------------------------------------------------------------------------------
for size in 16 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    if [ ! -f "$icon" ]; then
        fail "missing ${icon#"$root"}"
        continue
    fi
    file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "$size px icon is not a ${size}x$size RGBA PNG: $(file -b "$icon")"
done
# The two small icons are the very images the program shows, those of its .ico resource.
convert "$source/resources/pendrall.ico" "$scratch/ico-%d.png"
for image in "$scratch"/ico-*.png; do
    size=$(identify -format %w "$image")
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || continue
    differing=$(compare -metric AE "$image" "$icon" null: 2>&1)
    [ "$differing" = 0 ] || fail "$size px icon differs from the program's icon in $differing pixels"
done
ico_sizes=$(for image in "$scratch"/ico-*.png; do identify -format '%w ' "$image"; done)
for size in 16 32; do
    case " $ico_sizes" in
    *" $size "*) ;;
    *) fail "the program's icon has no $size px image (it has: $ico_sizes)" ;;
    esac
done
# A large icon must be drawn at its size, not blown up from a small one. Sampled down to 32 px and back up, a
# real drawing differs from its blocky copy in many pixels, a pixel-doubled one in none; and scaled down to
# 32 px and smoothly back up, a real drawing loses its fine lines (a relative error near 0.1) while a smoothly
# enlarged one comes back almost unchanged (near 0.04).
for size in 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || continue
    convert "$icon" -sample 32x32 -sample "${size}x$size" "$scratch/blocky.png"
    differing=$(compare -metric AE "$icon" "$scratch/blocky.png" null: 2>&1)
    [ "${differing%%.*}" -gt $((size * size / 50)) ] 2>/dev/null ||
        fail "$size px icon looks enlarged from 32 px (only $differing pixels differ from its blocky copy)"
    convert "$icon" -resize 32x32 -resize "${size}x$size" "$scratch/smooth.png"
    error=$(compare -metric RMSE "$icon" "$scratch/smooth.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
    awk -v e="${error:-0}" 'BEGIN { exit !(e > 0.07) }' ||
        fail "$size px icon looks smoothly enlarged from 32 px (it survives a trip through 32 px: $error)"
done

# --- desktop entry ---------------------------------------------------------------------------------------
if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate reports: $out"
    key() { sed -n "s/^$1=//p" "$desktop"; }
    [ "$(key Name)" = Pendrall ] || fail "desktop entry Name is '$(key Name)'"
    [ -n "$(key Comment)" ] || fail "desktop entry has no Comment"
    for category in Game BoardGame; do
        case ";$(key Categories)" in
        *";$category;"*) ;;
        *) fail "desktop entry Categories '$(key Categories)' lack $category" ;;
        esac
    done
    exec_name=$(key Exec | cut -d' ' -f1)
    [ -x "$usr/bin/$exec_name" ] || fail "desktop entry runs '$exec_name', which is not installed in /usr/bin"
    icon_name=$(key Icon)
    [ -f "$usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] ||
        fail "desktop entry's icon '$icon_name' is not installed in hicolor"
fi

# --- AppStream metainfo ----------------------------------------------------------------------------------
if [ -f "$metainfo" ]; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$usr/share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
    grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no default screenshot"
    # The screenshot is the repository's own docs picture as the project's web host serves it, so the file it
    # names must be in this tree.
    shot=$(sed -n 's:.*<image[^>]*>\([^<]*\)</image>.*:\1:p' "$metainfo" | head -n 1)
    case "$shot" in
    https://raw.githubusercontent.com/*/*/*/?*)
        shot_path=$(echo "$shot" | cut -d/ -f7-)
        file -b "$source/$shot_path" 2>/dev/null | grep -q '^PNG image data' ||
            fail "metainfo's screenshot $shot_path is not a PNG picture in the source tree"
        ;;
    *) fail "metainfo's screenshot is not the https address of a file in the repository: '$shot'" ;;
    esac
    grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release entry for $version"
fi
out=$(appstreamcli validate-tree --no-net "$root/usr" 2>&1) || fail "appstreamcli validate-tree: $out"

# --- manual page -----------------------------------------------------------------------------------------
if [ -f "$manpage" ]; then
    warnings=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man reports while rendering pendrall(6): $warnings"
    MANWIDTH=80 man -l "$manpage" 2>/dev/null >"$scratch/man.txt"
    for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
        grep -q "^$section\$" "$scratch/man.txt" || fail "pendrall(6) has no $section section"
    done
    # mandb and whatis need a NAME line they can parse.
    whatis_line=$(lexgrog "$manpage" 2>&1)
    case "$whatis_line" in
    *'"pendrall - '*) ;;
    *) fail "lexgrog cannot read the NAME line: $whatis_line" ;;
    esac
    grep -q "Pendrall $version" "$scratch/man.txt" || fail "pendrall(6) does not name version $version"
    # Every variable the program's --help lists is described in the page, and so are the exit codes.
    sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' "$scratch/man.txt" >"$scratch/man-env.txt"
    for variable in $("$usr/bin/pendrall" --help | sed -n 's/^ *\([A-Z][A-Z_]*\)=.*/\1/p'); do
        grep -q "^ *$variable\b" "$scratch/man-env.txt" || fail "pendrall(6) ENVIRONMENT lacks $variable"
    done
    for variable in PENDRALL_TRACE XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR SDL_VIDEODRIVER; do
        grep -q "$variable" "$scratch/man-env.txt" || fail "pendrall(6) ENVIRONMENT lacks $variable"
    done
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$scratch/man.txt" >"$scratch/man-exit.txt"
    for code in 0 1 2; do
        grep -q "^ *$code  " "$scratch/man-exit.txt" || fail "pendrall(6) EXIT STATUS lacks $code"
    done
fi

# --- Debian package --------------------------------------------------------------------------------------
mkdir -p "$scratch/deb"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/deb/pendrall_${version}_$arch.deb
if [ ! -f "$deb" ]; then
    fail "cpack made no $(basename "$deb"): $(ls "$scratch/deb")"
    exit 1
fi

dpkg-deb -I "$deb" control >"$scratch/control" || fail "dpkg-deb -I cannot read the control file"
field() { sed -n "s/^$1: //p" "$scratch/control"; }
[ "$(field Package)" = pendrall ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', expected $arch"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Pendrall developers <pendrall@example.org>" ] ||
    fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "Description has no summary"
grep -q '^ ' "$scratch/control" || fail "Description has no long description"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libx11-6; do
    echo ", $depends," | grep -q ", ${library}[ ,(]" || fail "Depends lacks $library: '$depends'"
done
# fontconfig links no face, so the package must bring one the program can draw its texts with.
echo ", $depends," | grep -q ', fonts-dejavu-core[ |,]' || fail "Depends names no font package: '$depends'"

# The package holds exactly the installed layout, owned by root, with the program executable.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c cannot list the package"
awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$scratch/contents" | sort >"$scratch/deb-files"
(cd "$root" && find . ! -type d | sed 's/^\.//' | sort) >"$scratch/installed-files"
if ! cmp -s "$scratch/deb-files" "$scratch/installed-files"; then
    fail "package contents differ from the installed files: $(diff "$scratch/installed-files" "$scratch/deb-files" | grep '^[<>]' | tr '\n' ' ')"
fi
awk '$2 != "root/root" { print $6 }' "$scratch/contents" | grep . >/dev/null && fail "package files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/bin/pendrall$' "$scratch/contents" || fail "/usr/bin/pendrall is not mode 0755"
awk '$1 ~ /^-/ && $6 != "./usr/bin/pendrall" && $1 != "-rw-r--r--" { print $6 }' "$scratch/contents" |
    grep . >/dev/null && fail "package data files are not mode 0644"

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "packaging: install layout, desktop entry, metainfo, manual page and .deb all check out"
