#!/bin/sh
# SPDX-License-Identifier: MIT
# CI: the unit and in-process test suites once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included: a float converted to an integer too small for it) in a build folder of their
# own (SANITIZE_BUILD_DIR, default build-asan). The end-to-end and packaging tests are left out: they check the
# installed program, not memory safety.
set -eu
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-asan}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DPENDRALL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# Any report fails the test that caused it; leaks are checked when each test process ends. The system's
# fontconfig keeps parts of its configuration for good once loaded, and libdbus (which SDL starts) a buffer: those
# belong to the process, not to a test, so they are not counted.
suppressions=$(cd "$build" && pwd)/lsan.supp
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\n' >"$suppressions"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
# The sanitizers read a quoted value whole, so the path may hold spaces or colons.
LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions='$suppressions':print_suppressions=0"}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
exec ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE '^(e2e|packaging|bench)$' -E '^(packaging|e2e_.*)$'
