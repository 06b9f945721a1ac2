#!/bin/sh
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs each one for
# FUZZ_SECONDS (default 20) from its committed seed corpus. New inputs go to a scratch folder; a crash fails.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
targets="res dialog bmp wav regedit instance"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPENDRALL_FUZZ=ON -DPENDRALL_SANITIZE=ON -DPENDRALL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in $targets; do cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$t" >/dev/null; done
status=0
for t in $targets; do
    scratch=$(mktemp -d)
    log=$(mktemp)
    if build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        "$scratch" "fuzz/corpus/$t" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        echo "fuzz_$t: $runs executions in ${seconds}s, no crash"
    else
        echo "fuzz_$t: FAILED"
        tail -n 60 "$log"
        status=1
    fi
    rm -rf "$scratch" "$log"
done
exit $status
