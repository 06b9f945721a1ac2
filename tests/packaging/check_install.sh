#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a built tree into a scratch DESTDIR with the prefix /usr and checks it as a desktop would see it:
# the files in their places, the desktop entry and the metainfo through their validators, the manual page
# through man, the program's hardening; that every source, script and build file names its licence; then packs
# the .deb with cpack from a build with the Debian layout (the tree itself when it has it, else one made in the
# scratch folder) and reads it back: control fields, contents, changelogs, copyright and lintian's verdict.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR PROGRAM APP_ID VERSION CMAKE CPACK DEBIAN_LAYOUT BUILD_TYPE CC CXX
set -u

source=$1 build=$2 program=$3 app_id=$4 version=$5 cmake=$6 cpack=$7 debian_layout=$8 build_type=$9
shift 9
cc=$1 cxx=$2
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
    dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev dpkg-parsechangelog:dpkg-dev file:file convert:imagemagick \
    compare:imagemagick identify:imagemagick rsvg-convert:librsvg2-bin lintian:lintian readelf:binutils \
    objdump:binutils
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
# A plain install keeps the program in bin/; the Debian layout puts it with the games.
if [ "$debian_layout" = ON ]; then progdir=games; else progdir=bin; fi
installed=$usr/$progdir/pendrall
desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
manpage=$usr/share/man/man6/pendrall.6.gz
doc=$usr/share/doc/pendrall
for f in "$installed" "$desktop" "$metainfo" "$manpage" "$doc/copyright" "$doc/changelog.gz"; do
    [ -f "$f" ] || fail "missing ${f#"$root"}"
done
[ -x "$installed" ] || fail "/usr/$progdir/pendrall is not executable"
cmp -s "$program" "$installed" || fail "/usr/$progdir/pendrall is not the program just built ($program)"
if [ "$debian_layout" != ON ]; then
    for f in "$usr/games" "$doc/changelog.Debian.gz" "$usr/share/lintian"; do
        [ ! -e "$f" ] || fail "a plain install holds ${f#"$root"}, which only the Debian layout has"
    done
fi

# The installed program runs and reports the version the package and the documents carry.
reported=$("$installed" --version 2>&1)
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

# The scalable icon is the same drawing: rendered at 256 px it matches the 256 px icon but for edge shading.
svg=$usr/share/icons/hicolor/scalable/apps/$app_id.svg
if [ ! -f "$svg" ]; then
    fail "missing ${svg#"$root"}"
elif ! rsvg-convert -w 256 -h 256 -o "$scratch/svg-256.png" "$svg" 2>"$scratch/rsvg.log"; then
    fail "the scalable icon does not render: $(cat "$scratch/rsvg.log")"
else
    error=$(compare -metric RMSE "$scratch/svg-256.png" "$usr/share/icons/hicolor/256x256/apps/$app_id.png" null: 2>&1 |
        sed -n 's/.*(\(.*\)).*/\1/p')
    awk -v e="${error:-1}" 'BEGIN { exit !(e < 0.04) }' ||
        fail "the scalable icon rendered at 256 px is not the 256 px icon (relative error ${error:-unknown})"
fi

# --- desktop entry ---------------------------------------------------------------------------------------
if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1)
    # SingleMainWindow is a key of the Desktop Entry format 1.5; a validator that knows only 1.4 (Debian 12's)
    # calls it unknown. That one report is allowed from such a validator, and named; anything else fails.
    if desktop-file-validate --help 2>&1 | grep -q 'Desktop Entry [a-z]* *1\.4\.'; then
        known='key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"'
        if printf '%s\n' "$out" | grep -q -F "$known"; then
            echo "note: desktop-file-validate knows the format up to 1.4 and not its 1.5 key SingleMainWindow"
        fi
        out=$(printf '%s\n' "$out" | grep -v -F "$known")
    fi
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
    for keyword in chess clock timer "game clock"; do
        case ";$(key Keywords)" in
        *";$keyword;"*) ;;
        *) fail "desktop entry Keywords '$(key Keywords)' lack '$keyword'" ;;
        esac
    done
    [ "$(key SingleMainWindow)" = true ] || fail "desktop entry SingleMainWindow is '$(key SingleMainWindow)'"
    # The desktop matches the running window to its entry by the window's class, which is the app id.
    [ "$(key StartupWMClass)" = "$app_id" ] || fail "desktop entry StartupWMClass is '$(key StartupWMClass)'"
    exec_name=$(key Exec | cut -d' ' -f1)
    [ -x "$usr/$progdir/$exec_name" ] ||
        fail "desktop entry runs '$exec_name', which is not installed in /usr/$progdir"
    icon_name=$(key Icon)
    [ -f "$usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] ||
        fail "desktop entry's icon '$icon_name' is not installed in hicolor"
fi

# --- AppStream metainfo ----------------------------------------------------------------------------------
if [ -f "$metainfo" ]; then
    out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    # Every note, pedantic ones too, fails but for these, each allowed for its reason and named in the output.
    allowed='cid-contains-uppercase-letter|the id already names the installed entry, icons and window class
unknown-tag developer|<developer> is AppStream 1.0; older readers take the <developer_name> beside it
developer-name-tag-deprecated|<developer_name> serves readers older than AppStream 1.0, such as Debian 12'"'"'s'
    printf '%s\n' "$out" | sed -n 's/^[EWIP]: [^ ]*: //p' >"$scratch/appstream-notes"
    while IFS= read -r note; do
        reason=$(printf '%s\n' "$allowed" | awk -F'|' -v n="$note" 'index(n, $1) == 1 { print $2 }')
        if [ -n "$reason" ]; then
            echo "note: appstreamcli: $note (allowed: $reason)"
        else
            fail "appstreamcli validate --pedantic reports: $note"
        fi
    done <"$scratch/appstream-notes"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$usr/share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
    for element in '<project_license>MIT</project_license>' '<metadata_license>CC0-1.0</metadata_license>' \
        '<developer id="[^"]*">' '<name>The Pendrall developers</name>' '<content_rating type="oars-1.1"/>' \
        '<binary>pendrall</binary>' '<keyword>chess</keyword>' '<keyword>clock</keyword>' \
        '<keyword>timer</keyword>' '<keyword>game clock</keyword>' "<release version=\"$version\""; do
        grep -q "$element" "$metainfo" || fail "metainfo lacks $element"
    done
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
    help_variables=$("$installed" --help | sed -n 's/^ *\([A-Z][A-Z_]*\)=.*/\1/p')
    [ -n "$help_variables" ] || fail "pendrall --help lists no environment variables to look up in pendrall(6)"
    for variable in $help_variables; do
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

# --- licence lines ---------------------------------------------------------------------------------------
# Every source, script and build file the repository tracks names its licence on its first line, or on the
# second after a #! line. Without git (an unpacked tarball) the files of the source tree are read instead.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A tracked file deleted in the work tree is no file to read.
    (cd "$source" && git ls-files -z | xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' sh) \
        >"$scratch/tracked"
else
    (cd "$source" && find . -path ./.git -prune -o -path './build*' -prune -o -type f -print0 | sed -z 's:^\./::') \
        >"$scratch/tracked"
fi
unlicensed=$(cd "$source" && xargs -0 awk '
    function judge() {
        if (name == "") return
        source_file = name ~ /(^|\/)CMakeLists\.txt$/ || name ~ /\.(c|cc|cpp|h|hpp|S|rc|py|sh|cmake)$/
        shebang = first ~ /^#!/
        if (!source_file && !shebang) return
        if (first ~ /SPDX-License-Identifier: MIT/ || (shebang && second ~ /SPDX-License-Identifier: MIT/)) return
        print name
    }
    FNR == 1 { judge(); name = FILENAME; first = $0; second = ""; next }
    FNR == 2 { second = $0 }
    END { judge() }' <"$scratch/tracked")
[ -z "$unlicensed" ] || fail "these files lack the SPDX-License-Identifier line: $(echo $unlicensed)"

# --- hardening -------------------------------------------------------------------------------------------
# hardening-check (devscripts) reads the program for the marks of each protection it was built with.
# Control-flow protection shows in the program's note only when every object linked in carries it, the C
# runtime's start files too; where they do not (Debian 12), no program can show it, so the check is then the
# branch marker that opens the program's own main (read where the symbols are still there).
hardening() {
    binary=$1
    command -v hardening-check >/dev/null 2>&1 || {
        echo "note: hardening-check (devscripts) is not installed; the hardening of $binary is not checked"
        return
    }
    skip=""
    case $(dpkg --print-architecture) in
    amd64 | i386)
        if ! readelf -n "$("$cc" -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
            skip=--nocfprotection
            first=$(objdump -d --no-show-raw-insn --disassemble=main "$binary" 2>/dev/null |
                awk '/^[0-9a-f]+ <main>:/ { getline; print $2; exit }')
            if [ -n "$first" ] || nm "$binary" 2>/dev/null | grep -q ' T main$'; then
                case "$first" in
                endbr64 | endbr32) ;;
                *) fail "${binary#"$scratch"} is built without -fcf-protection: its main opens with '$first'" ;;
                esac
            fi
        fi
        ;;
    *) skip=--nocfprotection ;;
    esac
    # _FORTIFY_SOURCE needs the optimiser, so a build that does not optimise goes without it.
    case $build_type in
    Release | RelWithDebInfo | MinSizeRel) ;;
    *) skip="$skip --nofortify" ;;
    esac
    out=$(hardening-check $skip "$binary" 2>&1) || fail "hardening-check $skip: $out"
}
hardening "$installed"

# --- Debian package --------------------------------------------------------------------------------------
# A tree without the Debian layout would pack a game outside /usr/games: cpack refuses it and says what to do.
if [ "$debian_layout" = ON ]; then
    debbuild=$build
else
    if "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/refused" >"$scratch/refused.log" 2>&1; then
        fail "cpack made a .deb from a tree without the Debian layout"
    else
        grep -q 'PENDRALL_DEBIAN_LAYOUT=ON' "$scratch/refused.log" ||
            fail "cpack's refusal does not say what to configure: $(cat "$scratch/refused.log")"
    fi
    debbuild=$scratch/deb-build
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -le 8 ] || jobs=8
    if ! "$cmake" -S "$source" -B "$debbuild" -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DPENDRALL_TESTS=OFF -DPENDRALL_DEBIAN_LAYOUT=ON >"$scratch/deb-build.log" 2>&1 ||
        ! "$cmake" --build "$debbuild" -j "$jobs" >>"$scratch/deb-build.log" 2>&1; then
        tail -n 40 "$scratch/deb-build.log" >&2
        fail "the build with the Debian layout failed"
        exit 1
    fi
fi
debroot=$scratch/debroot
if ! DESTDIR=$debroot "$cmake" --install "$debbuild" --prefix /usr >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install of the Debian layout failed"
    exit 1
fi

mkdir -p "$scratch/deb"
if ! "$cpack" -G DEB --config "$debbuild/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
    exit 1
fi
# The package's version is the upstream one with the Debian revision its changelog names.
debversion=$(dpkg-parsechangelog -l "$source/packaging/changelog.Debian" -S Version)
case "$debversion" in
"$version"-[1-9]*) ;;
*) fail "packaging/changelog.Debian is for version '$debversion', not a Debian revision of $version" ;;
esac
arch=$(dpkg --print-architecture)
deb=$scratch/deb/pendrall_${debversion}_$arch.deb
if [ ! -f "$deb" ]; then
    fail "cpack made no $(basename "$deb"): $(ls "$scratch/deb")"
    exit 1
fi

dpkg-deb -I "$deb" control >"$scratch/control" || fail "dpkg-deb -I cannot read the control file"
field() { sed -n "s/^$1: //p" "$scratch/control"; }
[ "$(field Package)" = pendrall ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$debversion" ] || fail "Version is '$(field Version)', expected $debversion"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', expected $arch"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
case "$(field Maintainer)" in
*' <'*@*.*'>') ;;
*) fail "Maintainer is not a name and an address: '$(field Maintainer)'" ;;
esac
[ -n "$(field Description)" ] || fail "Description has no summary"
grep -q '^ ' "$scratch/control" || fail "Description has no long description"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libx11-6; do
    echo ", $depends," | grep -q ", ${library}[ ,(]" || fail "Depends lacks $library: '$depends'"
done
# fontconfig links no face, so the package must bring those the program draws its texts with.
for font in fonts-dejavu-core fonts-liberation2; do
    echo ", $depends," | grep -q ", $font[ |,]" || fail "Depends lacks the font package $font: '$depends'"
done

# The package holds exactly the Debian layout's install, owned by root, with the program executable.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c cannot list the package"
awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$scratch/contents" | sort >"$scratch/deb-files"
(cd "$debroot" && find . ! -type d | sed 's/^\.//' | sort) >"$scratch/installed-files"
if ! cmp -s "$scratch/deb-files" "$scratch/installed-files"; then
    fail "package contents differ from the installed files: $(diff "$scratch/installed-files" "$scratch/deb-files" | grep '^[<>]' | tr '\n' ' ')"
fi
awk '$2 != "root/root" { print $6 }' "$scratch/contents" | grep . >/dev/null && fail "package files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/games/pendrall$' "$scratch/contents" || fail "/usr/games/pendrall is not mode 0755"
grep -q ' \./usr/bin/' "$scratch/contents" && fail "the package has files in /usr/bin; a game lives in /usr/games"
awk '$1 ~ /^-/ && $6 != "./usr/games/pendrall" && $1 != "-rw-r--r--" { print $6 }' "$scratch/contents" |
    grep . >/dev/null && fail "package data files are not mode 0644"

unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x cannot unpack the package"
game=$unpacked/usr/games/pendrall
reported=$("$game" --version 2>&1)
[ "$reported" = "pendrall $version" ] || fail "the packaged program says '$reported', expected 'pendrall $version'"
file -b "$game" | grep -q ', stripped$' || fail "the packaged program is not stripped: $(file -b "$game")"
readelf -S -W "$game" | grep -q ' \.comment ' && fail "the packaged program keeps its .comment section"
hardening "$game"

# The changelogs: Debian's names the package's version, the upstream one is CHANGELOG.md with this release.
pkgdoc=$unpacked/usr/share/doc/pendrall
if zcat "$pkgdoc/changelog.Debian.gz" >"$scratch/changelog.Debian" 2>/dev/null; then
    shipped=$(dpkg-parsechangelog -l "$scratch/changelog.Debian" -S Version 2>&1)
    [ "$shipped" = "$debversion" ] || fail "changelog.Debian.gz is for '$shipped', the package is $debversion"
else
    fail "the package has no readable usr/share/doc/pendrall/changelog.Debian.gz"
fi
zcat "$pkgdoc/changelog.gz" 2>/dev/null | cmp -s - "$source/CHANGELOG.md" ||
    fail "usr/share/doc/pendrall/changelog.gz is not CHANGELOG.md"
grep -q "^## $version " "$source/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
# The copyright file is in Debian's machine-readable form and carries the licence text word for word.
copyright=$pkgdoc/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "usr/share/doc/pendrall/copyright is not in the machine-readable format"
sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '2,$s/^ //p' | sed 's/^\.$//' >"$scratch/licence-text"
sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$scratch/licence-text" ||
    fail "the copyright file's Expat text is not the LICENSE text"
grep -q "^Copyright: .*The Pendrall developers$" "$copyright" || fail "the copyright file names no copyright holder"
# No address in what the package ships and declares is a stand-in.
grep -l -E '@?example\.(org|com|net)' "$scratch/control" "$pkgdoc/copyright" "$scratch/changelog.Debian" \
    "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" "$unpacked/usr/share/applications/$app_id.desktop" \
    2>/dev/null | grep . >/dev/null && fail "the package names an example.* address"

# lintian as Debian runs it: every error or warning fails; informational, pedantic, experimental and overridden
# tags are listed. Each override in the shipped file has its reason on a comment line above it. lintian counts
# an overridden tag towards its exit status when it shows it, so one run judges and a second lists.
lintian -EIL +pedantic --fail-on error,warning "$deb" >"$scratch/lintian.raw" 2>&1 ||
    fail "lintian -EIL +pedantic fails the package: $(grep -v '^running with root privileges' "$scratch/lintian.raw")"
lintian -EIL +pedantic --show-overrides "$deb" 2>&1 | grep -v '^running with root privileges' >"$scratch/lintian.out"
while IFS= read -r line; do
    case "$line" in
    E:* | W:*) fail "lintian: $line" ;;
    *) echo "note: lintian: $line" ;;
    esac
done <"$scratch/lintian.out"
overrides=$unpacked/usr/share/lintian/overrides/pendrall
if [ -f "$overrides" ]; then
    unexplained=$(awk '/^#/ { reason = 1; next } /^[ \t]*$/ { reason = 0; next } !reason { print } { reason = 0 }' \
        "$overrides")
    [ -z "$unexplained" ] || fail "lintian overrides without a reason on the line above: $unexplained"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "packaging: install layout, desktop entry, metainfo, manual page, licence lines, hardening and .deb all check out"
