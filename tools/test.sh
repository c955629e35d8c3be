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

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIRMORA_BENCH=ON
cmake --build build -j"$jobs"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSKIRMORA_SANITIZE=ON -DSKIRMORA_BENCH=OFF
cmake --build build-sanitize -j"$jobs"

# Drawing tests use an offscreen GL context; no X server is needed.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
# Leaks are reported, except those of the graphics and audio drivers.
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
echo "== tests (plain build)"
ctest --test-dir build --output-on-failure -j"$jobs"
echo "== tests (sanitizer build)"
# LeakSanitizer's exit-time check now and then crashes while Mesa's rasteriser threads wind
# down ("Tracer caught signal 11" after a passed test). Only the tests that open a GL context
# meet it: a failure of one of those is tried once more; every other test has one go.
gl_tests='^((gles\.)?(RenderTest|ShadowTest)\.|DeviceControlsTest\.|app_screenshot_|app_gles_screenshot_matches_gl$|app_scenarios$|app_installed$)'
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E "$gl_tests"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -R "$gl_tests" --repeat until-pass:2
echo "== fuzzing (${SKIRMORA_FUZZ_SECONDS:-30} s per target)"
bash tools/fuzz.sh "${SKIRMORA_FUZZ_SECONDS:-30}"
