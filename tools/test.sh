#!/usr/bin/env bash
# Installs what the tests need, builds twice (plain, and with address and undefined-behaviour
# sanitizers) and runs every test in both builds, then runs each fuzz target for a while.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps
# The Android package's tools; without them its test is skipped and says why.
install_android_deps || echo "== the Android tools could not be installed: the android_package test will be skipped"
jobs="$(nproc)"
# Each phase says when it starts, in seconds since the script did.
phase() { echo "== $* (at ${SECONDS} s)"; }
# Tests write their files under a temporary folder of this run's own, so that two runs on one
# machine (two builds, two checkouts) do not meet in /tmp.
SKIRMORA_TEST_TMP="$(mktemp -d)"
trap 'rm -rf "$SKIRMORA_TEST_TMP"' EXIT

# SKIRMORA_PLAIN_DEBUG_INFO=0 (the CI's choice) leaves the plain build's debug information out,
# which takes about a third off that build; the sanitizer build keeps it for its reports.
plain_flags=()
if [ "${SKIRMORA_PLAIN_DEBUG_INFO:-1}" = 0 ]; then
    plain_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
fi

# The tests' own files (not the code they test) are compiled at -Og in the plain build and at
# -O0 in the sanitizer build (and without the fuzzers' coverage), which takes a third and two
# thirds off their compile time; the libraries keep each build's flags.
phase "plain build"
cmake -S . -B build -G "$(build_generator build)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIRMORA_BENCH=ON "${plain_flags[@]}" \
    -DSKIRMORA_TEST_CXX_FLAGS=-Og -DSKIRMORA_TEST_UNITY_BATCH="${SKIRMORA_TEST_UNITY_BATCH:-8}"
cmake --build build -j"$jobs"
phase "sanitizer build"
# Built with clang at -O1 with line tables (all a sanitizer's report needs): it builds the tests
# and the fuzz targets in less time than GCC's -O0 build took for the tests alone, and runs the
# whole matches of the tests up to three times as fast. The fuzzers' coverage is in the same
# build, so fuzzing needs no build of its own.
sanitize_flags=("-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only")
# A folder made with another compiler is made afresh: CMake would drop every other setting
# (the sanitizers too) in the one run that changes it.
if [ -f build-sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?clang++$' build-sanitize/CMakeCache.txt; then
    echo "== build-sanitize was made with another compiler than clang: removing it to make it afresh"
    rm -rf build-sanitize
fi
cmake -S . -B build-sanitize -G "$(build_generator build-sanitize)" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DSKIRMORA_SANITIZE=ON -DSKIRMORA_FUZZ=ON -DSKIRMORA_BENCH=OFF "${sanitize_flags[@]}" \
    -DSKIRMORA_TEST_CXX_FLAGS=-O0 -DSKIRMORA_TEST_UNITY_BATCH="${SKIRMORA_TEST_UNITY_BATCH:-8}"
cmake --build build-sanitize -j"$jobs"

# Drawing tests use an offscreen GL context; no X server is needed.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
# On a few cores Mesa's software rasteriser draws on the drawing thread itself: its threads
# would take the cores from the other tests running meanwhile (the pictures are the same).
# Elsewhere the plain build's tests give it four.
if [ "$jobs" -le 4 ]; then export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"; else export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"; fi
# Leaks are reported, except those of the graphics and audio drivers.
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
# On a few cores one test more than cores fills the time the others wait (a window's real-time
# seconds, a store's syncs).
test_jobs="$jobs"
if [ "$jobs" -le 4 ]; then test_jobs=$((jobs + 1)); fi
phase "tests (plain build)"
mkdir -p "$SKIRMORA_TEST_TMP/plain"
TMPDIR="$SKIRMORA_TEST_TMP/plain" TEST_TMPDIR="$SKIRMORA_TEST_TMP/plain" ctest --test-dir build --output-on-failure -j"$test_jobs"
phase "tests (sanitizer build)"
# LeakSanitizer's exit-time check crashes while it stops Mesa's rasteriser threads, after a
# passed test that drew ("Tracer caught signal 11"): after the finger test every time with 4, 8
# or 13 such threads, never with none. Here the rasteriser draws on the drawing thread itself.
export LP_NUM_THREADS=0
# The plain run's durations order this one: the longest tests start first rather than last.
mkdir -p build-sanitize/Testing/Temporary "$SKIRMORA_TEST_TMP/sanitize"
if [ -f build/Testing/Temporary/CTestCostData.txt ]; then
    sed '/^---$/,$d' build/Testing/Temporary/CTestCostData.txt >build-sanitize/Testing/Temporary/CTestCostData.txt
fi
# LeakSanitizer's exit-time check now and then crashes while Mesa's rasteriser threads wind
# down ("Tracer caught signal 11" after a passed test). Only the tests that open a GL context
# meet it: when those are all that failed, and the crash is in the log, they are tried up to
# twice more; every other failure fails the run at once.
gl_tests='^((gles\.)?(RenderTest|ShadowTest)\.|DeviceControlsTest\.|FingerTest\.|app_screenshot_|app_headless_screenshot_|app_gles_screenshot_matches_gl$|app_scenarios$|app_replays$|app_installed$)'
export TMPDIR="$SKIRMORA_TEST_TMP/sanitize" TEST_TMPDIR="$SKIRMORA_TEST_TMP/sanitize"
ctest_args=(--test-dir build-sanitize --output-on-failure -j"$test_jobs")
try=0
while ! ctest "${ctest_args[@]}" $([ "$try" -gt 0 ] && echo --rerun-failed) | tee "$SKIRMORA_TEST_TMP/sanitize.log"; do
    failed="$(cut -d: -f2- build-sanitize/Testing/Temporary/LastTestsFailed.log)"
    if grep -qvE "$gl_tests" <<<"$failed" || ! grep -q "Tracer caught signal 11" "$SKIRMORA_TEST_TMP/sanitize.log" ||
        [ "$try" -ge 2 ]; then
        echo "== failed in the sanitizer build:" $failed >&2
        exit 1
    fi
    try=$((try + 1))
    echo "== the driver's crash at exit: trying again ($try of 2) the GL tests that failed:" $failed
done
unset TMPDIR TEST_TMPDIR
phase "fuzzing (${SKIRMORA_FUZZ_SECONDS:-30} s per target)"
SKIRMORA_FUZZ_BUILD=build-sanitize bash tools/fuzz.sh "${SKIRMORA_FUZZ_SECONDS:-30}"
phase "done"
