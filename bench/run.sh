#!/bin/sh
# SPDX-License-Identifier: MIT
# The side-by-side benchmark: Pendrall beside xclock under one Xvfb (./dev.sh bench builds and runs it).
# BUILD names the build folder (default: build).
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build}
for helper in "$build/bench/pendrall_first_frame" "$build/bench/pendrall_xft_floor"; do
    if [ ! -x "$helper" ]; then
        echo "bench: $helper is not built (is bench/ part of the build?)" >&2
        exit 2
    fi
done
exec python3 bench/bench.py --binary "$build/pendrall" --first-frame "$build/bench/pendrall_first_frame" \
    --xft-floor "$build/bench/pendrall_xft_floor" "$@"
