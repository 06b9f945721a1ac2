#!/bin/sh
# The side-by-side benchmark: Pendrall beside xclock under one Xvfb (./dev.sh bench builds and runs it).
# BUILD names the build folder (default: build).
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build}
helper=$build/bench/pendrall_first_frame
if [ ! -x "$helper" ]; then
    echo "bench: $helper is not built (is bench/ part of the build?)" >&2
    exit 2
fi
exec python3 bench/bench.py --binary "$build/pendrall" --first-frame "$helper" "$@"
