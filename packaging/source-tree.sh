#!/bin/sh
# SPDX-License-Identifier: MIT
# Lays out what dpkg-buildpackage builds from, in OUT_DIR: the upstream tarball pendrall_VERSION.orig.tar.xz
# made from the source tree without debian/, and beside it that tarball unpacked with debian/ added, as
# pendrall-VERSION/. The tarball is the same for the same files wherever and whenever it is made: names
# sorted, owner root, modes normalised, every time SOURCE_DATE_EPOCH (by default the date of the latest
# debian/changelog entry). Prints the unpacked folder's path.
# Usage: source-tree.sh SOURCE_DIR OUT_DIR
set -eu

source=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)

changelog=$source/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream=${version%-*}
: "${SOURCE_DATE_EPOCH:=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)}"

# The files: in a git work tree those git knows or would add (no build folders, nothing ignored), in an
# unpacked tarball every file but what builds leave.
list=$out/.source-files
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard) >"$list.all"
else
    (cd "$source" && find . \( -path ./.git -o -path './build*' -o -path './obj-*' -o -path ./debian/.debhelper \
        -o -path ./debian/pendrall -o -path ./debian/files -o -path './debian/*.substvars' \
        -o -path ./debian/debhelper-build-stamp -o -path './debian/*.debhelper.log' \) -prune -o \
        ! -type d -print0 | sed -z 's:^\./::') >"$list.all"
fi
# Files deleted in the work tree are not there to pack, and debian/ comes apart.
(cd "$source" && xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh) \
    <"$list.all" | LC_ALL=C sort -z >"$list.present"
grep -z -v '^debian/' <"$list.present" >"$list" || true
grep -z '^debian/' <"$list.present" >"$list.debian" || true
rm -f "$list.all" "$list.present"
[ -s "$list.debian" ] || { echo "source-tree.sh: $source has no debian/ folder" >&2; exit 1; }

tree=pendrall-$upstream
orig=$out/pendrall_$upstream.orig.tar.xz
rm -rf "${out:?}/$tree" "$orig"
tar -C "$source" --null -T "$list" --transform "s:^:$tree/:" --format=gnu \
    --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --mode=u+rw,go=u-w -cf - |
    xz -6 -T1 -c >"$orig"
tar -C "$out" -xf "$orig"
# debian/ as the work tree has it, without what an earlier build in place left there.
tar -C "$source" --null -T "$list.debian" -cf - | tar -C "$out/$tree" -xf -
rm -f "$list" "$list.debian"
echo "$out/$tree"
