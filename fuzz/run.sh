#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs each one for
# FUZZ_SECONDS (default 20) from its committed seed corpus. New inputs go to a scratch folder; a crash fails, and
# its input is kept as fuzz/<target>-crash-* to be fixed and then added to the corpus as a regression seed.
# FUZZ_TARGETS picks targets (default all), FUZZ_BUILD_DIR the build folder (default build-fuzz).
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
targets=${FUZZ_TARGETS:-"res dialog bmp wav regedit instance locale gtk_settings ssip control pgn"}
build=${FUZZ_BUILD_DIR:-build-fuzz}

# libFuzzer's runtime ships apart from clang on Debian (libclang-rt-<version>-dev).
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
    rm -rf "$probe"
    echo "fuzz: needs clang++ and its libFuzzer runtime (Debian: clang libclang-rt-dev)" >&2
    exit 2
fi
rm -rf "$probe"

CC=clang CXX=clang++ cmake -S . -B "$build" -DPENDRALL_FUZZ=ON -DPENDRALL_SANITIZE=ON -DPENDRALL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in $targets; do cmake --build "$build" -j "$(nproc)" --target "fuzz_$t" >/dev/null; done
cmake --build "$build" --target pendrall_res_file >/dev/null

# Seeds that are the program's own files are read from where they live, not kept as copies: the pictures and
# sounds from resources/, the compiled resource file from the build.
seeds_of() {
    case "$1" in
    bmp) ls resources/*.bmp ;;
    wav) ls resources/*.wav ;;
    res) ls "$build/resources/pendrall.res" ;;
    esac
}

status=0
for t in $targets; do
    scratch=$(mktemp -d)
    own=$(mktemp -d)
    for f in $(seeds_of "$t"); do cp "$f" "$own/"; done
    [ -d "fuzz/corpus/$t" ] && cp fuzz/corpus/"$t"/* "$own/"
    log=$(mktemp)
    if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="fuzz/$t-" "$scratch" "$own" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        cover=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || echo "?")
        echo "fuzz_$t: $runs executions in ${seconds}s, coverage $cover, no crash"
    else
        echo "fuzz_$t: FAILED"
        tail -n 60 "$log"
        status=1
    fi
    rm -rf "$scratch" "$own" "$log"
done
exit $status
