#!/usr/bin/env bash
# Optional check, not run in CI: cross-builds for 64-bit ARM Linux with Debian's multiarch
# packages and runs every test (the scenario test too) under qemu-user. Needs root or sudo
# the first time, to add the arm64 architecture and install the packages. Ends with a phone's
# budget: one autoplayed match on one emulated core, as x real time and peak memory.
# Usage: tools/test-arm64.sh [--budget-only] [build folder, default build-arm64]
#   --budget-only  build and measure the budget, without the tests
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
budget_only=0
if [ "${1:-}" = "--budget-only" ]; then budget_only=1; shift; fi
build="${1:-build-arm64}"
started=$SECONDS

# Headers-only packages come once for every architecture; the rest in their arm64 build.
ARM64_PACKAGES="libsdl2-dev libopenal-dev libbullet-dev librecast-dev libstb-dev libsqlite3-dev libtinygltf-dev \
libgtest-dev libgmock-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri"
HOST_PACKAGES="g++-aarch64-linux-gnu qemu-user-static file time jq util-linux libglm-dev libtweeny-dev nlohmann-json3-dev"

install_arm64_deps() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    local wanted=() p
    for p in $HOST_PACKAGES; do wanted+=("$p"); done
    for p in $ARM64_PACKAGES; do wanted+=("$p:arm64"); done
    if dpkg -s "${wanted[@]}" >/dev/null 2>&1; then return 0; fi
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then $sudo dpkg --add-architecture arm64; fi
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${wanted[@]}"
}

install_deps
install_arm64_deps

jobs="${SKIRMORA_JOBS:-$(nproc)}"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSKIRMORA_BENCH=OFF
cmake --build "$build" -j"$jobs"
file "$build/app/skirmora" | grep -q "ARM aarch64" || { echo "not an arm64 build: $build/app/skirmora"; exit 1; }

# Rendering tests on Mesa's software rasteriser in an offscreen context, as on x86.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
# Emulated code runs 5-20 times slower: give each test more time.
if [ "$budget_only" = 0 ]; then ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500; fi

# A phone's budget: one headless match played by the autopilot, on one core under
# qemu-aarch64 (emulation costs a desktop core several times a phone's speed, so this is a
# pessimistic stand-in), at least 10x real time in at most 96 MB resident.
qemu="$(command -v qemu-aarch64-static || command -v qemu-aarch64)"
budget="$(mktemp -d)"
trap 'rm -rf "$budget"' EXIT
# play SECONDS [time file]: the match, stopped at SECONDS of game time at the latest; prints
# how many matches it finished.
play() {
    rm -f "$budget"/p.db* "$budget/r.json"
    local timed=()
    if [ -n "${2:-}" ]; then timed=(taskset -c 0 /usr/bin/time -f "%e %M %U %S" -o "$2"); fi
    "${timed[@]}" "$qemu" -L / "$build/app/skirmora" --headless --autoplay --matches 1 --seed 1 \
        --prefs "$budget/p.db" --report "$budget/r.json" --seconds "$1" >/dev/null 2>&1
    jq '.matches | length' "$budget/r.json"
}
[ "$(play 3600 "$budget/time")" = 1 ] || { echo "budget: the autopilot did not finish a match in an hour of game time"; exit 1; }
read -r wall kb user sys <"$budget/time"
# The match's length in game time: the shortest run that still finishes it, to a frame.
lo=0 hi=$((3600 * 60))
while [ $((hi - lo)) -gt 1 ]; do
    mid=$(((lo + hi) / 2))
    if [ "$(play "$(awk -v f="$mid" 'BEGIN { printf "%.6f", f / 60 }')")" = 1 ]; then hi=$mid; else lo=$mid; fi
done
# Judged by the processor time the pinned core spent (the wall time is also shown: on a
# loaded machine it includes waiting for the core).
verdict="$(awk -v frames="$hi" -v wall="$wall" -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" -v kb="$kb" 'BEGIN {
    game = frames / 60; speed = game / cpu; mb = kb / 1024
    printf "budget: one autoplayed match (seed 1), %.1f game s in %.1f s of one core under qemu-aarch64 (%.1f s wall): %.1fx real time (at least 10), peak %.1f MB resident (at most 96)\n", game, cpu, wall, speed, mb
    exit !(speed >= 10 && mb <= 96) }')" || { echo "$verdict"; echo "budget: over a phone's budget"; exit 1; }
echo "$verdict"
if [ "$budget_only" = 1 ]; then echo "arm64 budget measured in $((SECONDS - started)) s (tests not run)"; exit 0; fi

# A replay recorded on this machine plays back on arm64 with the same digests and report.
native="${SKIRMORA_NATIVE_BUILD:-build}/app/skirmora"
if [ -x "$native" ]; then
    "$native" --headless --autoplay --matches 2 --seed 3 --record "$budget/here.rep" --report "$budget/here.json" \
        >/dev/null 2>&1 || { echo "replay: the recording on this machine failed"; exit 1; }
    "$qemu" -L / "$build/app/skirmora" --headless --replay "$budget/here.rep" --report "$budget/arm.json" \
        >/dev/null 2>"$budget/arm.err" || { echo "replay: on arm64 it went another way: $(grep '^error' "$budget/arm.err")"; exit 1; }
    cmp -s "$budget/here.json" "$budget/arm.json" || { echo "replay: on arm64 it gives another report"; exit 1; }
    echo "replay: a replay of two matches recorded here plays back identically on arm64"
else
    echo "replay: no native build at $native (SKIRMORA_NATIVE_BUILD): the cross-machine replay is not checked"
fi
echo "arm64 check passed in $((SECONDS - started)) s"
