#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds Pendrall and then runs it (./dev.sh run) or its whole test suite (./dev.sh test), or builds the Debian
# source and binary packages in build-deb/ (./dev.sh deb). Installs the Debian packages the step needs when they
# are missing.
set -eu

cd "$(dirname "$0")"
what=${1:-}
case "$what" in
run|test|bench|deb) ;;
*) echo "usage: ./dev.sh run|test|bench|deb" >&2; exit 2 ;;
esac

build_packages="g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxext-dev libxi-dev libwayland-dev fonts-dejavu-core fonts-liberation2 llvm clang wayland-protocols libxkbcommon-dev libxcursor-dev libdecor-0-dev libdbus-1-dev libpulse-dev libatk1.0-dev libatk-bridge2.0-dev libglib2.0-dev"
test_packages="libgtest-dev python3 xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick sox desktop-file-utils appstream man-db dpkg-dev debhelper xz-utils file libclang-rt-14-dev librsvg2-bin lintian devscripts dbus python3-dbus python3-gi weston openbox wmctrl libdecor-0-plugin-1-cairo sway phoc mutter kwin-wayland grim wtype xdg-desktop-portal nodejs pipewire pipewire-pulse wireplumber pulseaudio-utils at-spi2-core python3-pyatspi"
bench_packages="libbenchmark-dev python3 xvfb xauth xdotool x11-apps libxft-dev dbus pipewire pipewire-pulse wireplumber"

packages=$build_packages
[ "$what" = test ] && packages="$packages $test_packages"
[ "$what" = bench ] && packages="$packages $test_packages $bench_packages"
# The package build runs the in-process tests, which need GoogleTest and python3.
[ "$what" = deb ] && packages="$packages dpkg-dev debhelper xz-utils libgtest-dev python3"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
# Debian's npm, only where the installed Node.js brings none of its own (some Node.js packages carry npm and
# conflict with Debian's).
if [ "$what" = test ] && ! command -v npm >/dev/null 2>&1; then
    missing="$missing npm"
fi
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

# Each command builds what it runs: the clock alone, the clock and its tests, or the clock and the benchmark.
tests=OFF
bench=OFF
target=pendrall
[ "$what" = test ] && tests=ON && target=all
[ "$what" = bench ] && bench=ON && target=all
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$what" = deb ]; then
    # The upstream tarball and the tree unpacked from it in build-deb/, where dpkg-buildpackage leaves the .dsc,
    # the tarballs and the binary packages; debian/rules runs the in-process tests on the way.
    tree=$(sh packaging/source-tree.sh . build-deb)
    cd "$tree" && exec dpkg-buildpackage -us -uc -J"$jobs"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDRALL_TESTS=$tests -DPENDRALL_BENCH=$bench >/dev/null
cmake --build build -j "$jobs" --target $target

# The PGN reader the tests read the merged games back with, pinned, below the build tree.
if [ "$what" = test ] && [ ! -f build/npm/node_modules/chess.js/package.json ]; then
    npm install --prefix build/npm --no-save --no-audit --no-fund --no-package-lock chess.js@1.4.0 >/dev/null
fi

case "$what" in
run) exec build/pendrall ;;
test) exec ctest --test-dir build --output-on-failure -j "$jobs" ;;
bench) exec sh bench/run.sh ;;
esac
