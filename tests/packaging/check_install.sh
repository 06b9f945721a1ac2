#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a built tree into a scratch DESTDIR with the prefix /usr and checks it as a desktop would see it:
# the files in their places, the desktop entry and the metainfo through their validators, the manual page
# through man, the program's hardening; that every source, script and build file names its licence. Then it
# builds the source package with dpkg-buildpackage twice, from copies of the tree in two different folders,
# once with the in-process tests and once without, and checks that both give the same bytes, reads the
# binary package back (control fields, contents, changelogs, copyright, the shared C++ runtime, the debug
# symbols) and has lintian judge the source and binary packages.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR PROGRAM APP_ID VERSION CMAKE DEBIAN_LAYOUT BUILD_TYPE CC
set -u

source=$1 build=$2 program=$3 app_id=$4 version=$5 cmake=$6 debian_layout=$7 build_type=$8 cc=$9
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
    dpkg-deb:dpkg dpkg-buildpackage:dpkg-dev dpkg-parsechangelog:dpkg-dev dh:debhelper file:file \
    convert:imagemagick compare:imagemagick identify:imagemagick rsvg-convert:librsvg2-bin lintian:lintian \
    readelf:binutils objdump:binutils xz:xz-utils
if [ -n "$missing" ]; then
    echo "FAIL: the packaging checks need these Debian packages:$missing" >&2
    exit 1
fi

if [ ! -x "$program" ]; then
    echo "FAIL: $program is not built; build the project before running the tests" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pendrall-packaging.XXXXXX") || exit 1
# The install rewrites the build tree's install_manifest.txt; the one from the user's own install,
# which they may need to uninstall, is put back afterwards.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$scratch/install_manifest.txt"
    trap 'cp -p "$scratch/install_manifest.txt" "$manifest"; rm -rf "$scratch"' EXIT
else
    trap 'rm -f "$manifest"; rm -rf "$scratch"' EXIT
fi
# A test that is stopped (a time-out, Ctrl+C) cleans up as well: the package builds fill the scratch folder.
trap 'exit 1' INT TERM HUP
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
for f in "$installed" "$desktop" "$metainfo" "$manpage"; do
    [ -f "$f" ] || fail "missing ${f#"$root"}"
done
[ -x "$installed" ] || fail "/usr/$progdir/pendrall is not executable"
cmp -s "$program" "$installed" || fail "/usr/$progdir/pendrall is not the program just built ($program)"
# A plain install brings the licence and the upstream changelog; in the Debian layout the package's tools
# install the doc folder from debian/.
if [ "$debian_layout" = ON ]; then
    [ ! -e "$doc" ] || fail "the Debian layout installs /usr/share/doc/pendrall, which debhelper fills"
else
    for f in "$doc/copyright" "$doc/changelog.gz"; do
        [ -f "$f" ] || fail "missing ${f#"$root"}"
    done
    for f in "$usr/games" "$usr/share/lintian"; do
        [ ! -e "$f" ] || fail "a plain install holds ${f#"$root"}, which only the Debian package has"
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
    # Every report fails, hints too: the entry uses no key Debian 12's validator (format 1.4) does not know.
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate fails the desktop entry"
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
    # One window: the desktops of Debian 12 read the GNOME key; SingleMainWindow is a key of format 1.5, which
    # that release's validator calls unknown.
    [ "$(key X-GNOME-SingleWindow)" = true ] ||
        fail "desktop entry X-GNOME-SingleWindow is '$(key X-GNOME-SingleWindow)'"
    [ -z "$(key SingleMainWindow)" ] || fail "desktop entry has SingleMainWindow, unknown to Debian 12's validator"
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
    # Each release in CHANGELOG.md has its <release> entry with the same date, and there is no other.
    sed -n 's/^## \([0-9][^ ]*\) (\([0-9-]*\)).*/\1 \2/p' "$source/CHANGELOG.md" | sort >"$scratch/changelog-releases"
    sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" |
        sort >"$scratch/metainfo-releases"
    cmp -s "$scratch/changelog-releases" "$scratch/metainfo-releases" ||
        fail "the metainfo's releases ($(echo $(cat "$scratch/metainfo-releases"))) are not" \
            "CHANGELOG.md's ($(echo $(cat "$scratch/changelog-releases")))"
    [ -s "$scratch/changelog-releases" ] || fail "CHANGELOG.md names no release as '## VERSION (YYYY-MM-DD)'"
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
# The page in each other language renders without a warning, and whatis reads its NAME line.
translated=0
for page in "$usr"/share/man/*/man6/pendrall.6.gz; do
    [ -f "$page" ] || continue
    translated=$((translated + 1))
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man reports while rendering ${page#"$root"}: $warnings"
    case "$(lexgrog "$page" 2>&1)" in
    *'"pendrall - '*) ;;
    *) fail "lexgrog cannot read the NAME line of ${page#"$root"}" ;;
    esac
done
[ "$translated" -ge 13 ] || fail "only $translated translated manual pages are installed below /usr/share/man/<language>/man6"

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

# --- Debian source package -------------------------------------------------------------------------------
# The package as a distribution builds it: dpkg-buildpackage in a copy of the tree that packaging/source-tree.sh
# lays out beside the upstream tarball. The first build runs the in-process tests (dh_auto_test); the second,
# minutes later in a deeper folder, another time zone and another umask, skips them. Both give the same bytes.
changelog=$source/debian/changelog
debversion=$(dpkg-parsechangelog -l "$changelog" -S Version)
case "$debversion" in
"$version"-[1-9]*) ;;
*) fail "debian/changelog is for version '$debversion', not a Debian revision of $version" ;;
esac
upstream=${debversion%-*}
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
jobs=$(nproc 2>/dev/null || echo 2)
arch=$(dpkg --print-architecture)

# layout FOLDER: the upstream tarball and the unpacked tree in FOLDER, the tree's path in $tree.
layout() {
    if ! tree=$(sh "$source/packaging/source-tree.sh" "$source" "$1" 2>"$scratch/layout.log"); then
        cat "$scratch/layout.log" >&2
        fail "packaging/source-tree.sh cannot lay out the source package in $1"
        exit 1
    fi
}
# package_build NAME TREE DEB_BUILD_OPTIONS UMASK TZ: the source and binary packages beside TREE.
package_build() {
    if ! (cd "$2" && umask "$4" && TZ=$5 DEB_BUILD_OPTIONS=$3 \
        dpkg-buildpackage -us -uc -J"$jobs" >"$scratch/$1.log" 2>&1); then
        tail -n 60 "$scratch/$1.log" >&2
        fail "dpkg-buildpackage in $2 (DEB_BUILD_OPTIONS='$3') failed"
        exit 1
    fi
}
# Both copies are made first, so that both builds have the same files even while the tree is being edited.
one=$scratch/one
two=$scratch/two/in/a/folder/further/down
layout "$one"
tree_one=$tree
layout "$two"
package_build one "$tree_one" "" 022 UTC
package_build two "$tree" nocheck 002 Pacific/Kiritimati

# dh_auto_test ran the in-process tests in the first build and said why the others do not run; the second
# ran none.
passed=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$scratch/one.log")
[ "${passed:-0}" -gt 0 ] ||
    fail "dh_auto_test ran no tests, or some failed: $(grep -E 'tests (passed|failed)' "$scratch/one.log")"
grep -q '^skipped: the end-to-end scenarios' "$scratch/one.log" ||
    fail "the package build does not say why it skips the e2e scenarios"
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: (e2e_|packaging)' "$scratch/one.log" >/dev/null &&
    fail "the package build ran end-to-end or packaging tests"
grep -q 'tests passed' "$scratch/two.log" && fail "the nocheck build ran the tests"

# Every file the builds give, and nothing else; each the same in both.
dsc=pendrall_$debversion.dsc
deb=pendrall_${debversion}_$arch.deb
dbgsym=pendrall-dbgsym_${debversion}_$arch.deb
changes=pendrall_${debversion}_$arch.changes
products="$dsc pendrall_$upstream.orig.tar.xz pendrall_$debversion.debian.tar.xz $deb $dbgsym"
expected=$(echo $products pendrall_${debversion}_$arch.buildinfo $changes | tr ' ' '\n' | sort)
made=$(cd "$one" && find . -maxdepth 1 -type f ! -name '.*' | sed 's:^\./::' | sort)
[ "$made" = "$expected" ] || fail "dpkg-buildpackage made $(echo $made), expected $(echo $expected)"
for f in $products; do
    if [ ! -f "$one/$f" ] || [ ! -f "$two/$f" ]; then
        fail "no $f from both builds"
    elif [ "$(sha256sum <"$one/$f")" != "$(sha256sum <"$two/$f")" ]; then
        detail=""
        if command -v diffoscope >/dev/null 2>&1; then
            detail=": $(diffoscope --text - "$one/$f" "$two/$f" 2>&1 | head -n 40)"
        fi
        fail "$f differs between two builds with SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH$detail"
    fi
done

# The source package: its format, and debhelper 13 with the CMake build.
dscfield() { sed -n "s/^$1: //p" "$one/$dsc"; }
[ "$(dscfield Format)" = "3.0 (quilt)" ] || fail "the .dsc's Format is '$(dscfield Format)'"
[ "$(dscfield Version)" = "$debversion" ] || fail "the .dsc's Version is '$(dscfield Version)'"
case "$(dscfield Build-Depends)" in
*"debhelper-compat (= 13)"*) ;;
*) fail "the source package does not build with debhelper compat 13: $(dscfield Build-Depends)" ;;
esac
for f in debian/upstream/metadata debian/copyright debian/source/format; do
    [ -f "$source/$f" ] || fail "the source package has no $f"
done

# --- Debian binary package -------------------------------------------------------------------------------
deb=$one/$deb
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
# The distribution build links the shared C++ runtime, so the package depends on it.
for library in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libx11-6; do
    echo ", $depends," | grep -q ", ${library}[ ,(]" || fail "Depends lacks $library: '$depends'"
done
# fontconfig links no face, so the package must bring those the program draws its texts with.
for font in fonts-dejavu-core fonts-liberation2; do
    echo ", $depends," | grep -q ", $font[ |,]" || fail "Depends lacks the font package $font: '$depends'"
done

# The package holds what the install holds, the program in /usr/games, with the doc folder and lintian's
# overrides from debian/; all owned by root, the program executable, the rest read-only.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c cannot list the package"
awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$scratch/contents" | sort >"$scratch/deb-files"
{
    (cd "$root" && find . ! -type d | sed 's/^\.//; s:^/usr/bin/pendrall$:/usr/games/pendrall:')
    for f in copyright changelog.gz changelog.Debian.gz; do echo "/usr/share/doc/pendrall/$f"; done
    echo /usr/share/lintian/overrides/pendrall
} | sort -u >"$scratch/expected-files"
if ! cmp -s "$scratch/deb-files" "$scratch/expected-files"; then
    fail "package contents differ from the install:" \
        "$(diff "$scratch/expected-files" "$scratch/deb-files" | grep '^[<>]' | tr '\n' ' ')"
fi
awk '$2 != "root/root" { print $6 }' "$scratch/contents" | grep . >/dev/null && fail "package files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/games/pendrall$' "$scratch/contents" || fail "/usr/games/pendrall is not mode 0755"
awk '$1 ~ /^-/ && $6 != "./usr/games/pendrall" && $1 != "-rw-r--r--" { print $6 }' "$scratch/contents" |
    grep . >/dev/null && fail "package data files are not mode 0644"

unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x cannot unpack the package"
game=$unpacked/usr/games/pendrall
reported=$("$game" --version 2>&1)
[ "$reported" = "pendrall $version" ] || fail "the packaged program says '$reported', expected 'pendrall $version'"
file -b "$game" | grep -q ', stripped$' || fail "the packaged program is not stripped: $(file -b "$game")"
readelf -S -W "$game" | grep -q ' \.comment ' && fail "the packaged program keeps its .comment section"
readelf -d "$game" | grep -q 'Shared library: \[libstdc++\.so\.6\]' ||
    fail "the packaged program does not link the shared C++ runtime"
hardening "$game"
out=$(desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop" 2>&1) && [ -z "$out" ] ||
    fail "desktop-file-validate reports on the packaged entry: $out"

# The debug symbols are in the -dbgsym package, under the program's build id.
build_id=$(readelf -n "$game" | sed -n 's/^ *Build ID: *//p')
debug=$scratch/dbgsym/usr/lib/debug/.build-id/$(echo "$build_id" | cut -c1-2)/$(echo "$build_id" | cut -c3-).debug
if [ -z "$build_id" ]; then
    fail "the packaged program has no build id"
elif ! dpkg-deb -x "$one/$dbgsym" "$scratch/dbgsym" || [ ! -f "$debug" ]; then
    fail "$dbgsym holds no ${debug#"$scratch/dbgsym"}"
else
    readelf -S -W "$debug" 2>/dev/null | grep -q ' \.debug_info ' || fail "${debug#"$scratch/dbgsym"} holds no debug information"
fi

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

# The copyright files, the package's and a plain install's, are in Debian's machine-readable form and carry
# the licence text word for word.
for copyright in "$pkgdoc/copyright" "$doc/copyright"; do
    [ -f "$copyright" ] || continue
    name=${copyright#"$scratch"}
    head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        fail "$name is not in the machine-readable format"
    awk -v RS= 'index($0, "License: Expat\n") == 1' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$scratch/licence-text"
    sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$scratch/licence-text" ||
        fail "the Expat text of $name is not the LICENSE text"
    grep -q "^Copyright: .*The Pendrall developers$" "$copyright" || fail "$name names no copyright holder"
done
# No address in what the package ships and declares is a stand-in.
grep -l -E '@?example\.(org|com|net)' "$scratch/control" "$pkgdoc/copyright" "$scratch/changelog.Debian" \
    "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" "$unpacked/usr/share/applications/$app_id.desktop" \
    "$source/debian/control" "$source/debian/upstream/metadata" 2>/dev/null | grep . >/dev/null &&
    fail "the package names an example.* address"

# lintian as Debian runs it, on the source and both binary packages: every error or warning fails;
# informational, pedantic, experimental and overridden tags are listed. Each override has its reason on a
# comment line above it.
if ! lintian -EIL +pedantic --show-overrides --fail-on none "$one/$changes" >"$scratch/lintian.raw" 2>&1; then
    fail "lintian cannot check the packages: $(cat "$scratch/lintian.raw")"
fi
grep -v '^running with root privileges' "$scratch/lintian.raw" >"$scratch/lintian.out"
while IFS= read -r line; do
    case "$line" in
    E:* | W:*) fail "lintian: $line" ;;
    *) echo "note: lintian: $line" ;;
    esac
done <"$scratch/lintian.out"
for overrides in "$source/debian/pendrall.lintian-overrides" "$source/debian/source/lintian-overrides"; do
    [ -f "$overrides" ] || continue
    unexplained=$(awk '/^#/ { reason = 1; next } /^[ \t]*$/ { reason = 0; next } !reason { print } { reason = 0 }' \
        "$overrides")
    [ -z "$unexplained" ] || fail "lintian overrides without a reason on the line above: $unexplained"
done
cmp -s "$source/debian/pendrall.lintian-overrides" "$unpacked/usr/share/lintian/overrides/pendrall" ||
    fail "the package does not ship debian/pendrall.lintian-overrides"

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "packaging: install layout, desktop entry, metainfo, manual page, licence lines, hardening, the reproducible" \
    "source and binary packages and lintian all check out"
