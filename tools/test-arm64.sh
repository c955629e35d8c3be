#!/usr/bin/env bash
# Optional check, not run in CI: cross-builds for 64-bit ARM Linux with Debian's multiarch
# packages and runs every test (the scenario test too) under qemu-user. Needs root or sudo
# the first time, to add the arm64 architecture and install the packages.
# Usage: tools/test-arm64.sh [build folder, default build-arm64]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
build="${1:-build-arm64}"
started=$SECONDS

# Headers-only packages come once for every architecture; the rest in their arm64 build.
ARM64_PACKAGES="libsdl2-dev libopenal-dev libbullet-dev librecast-dev libstb-dev libsqlite3-dev libtinygltf-dev \
libgtest-dev libgmock-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri"
HOST_PACKAGES="g++-aarch64-linux-gnu qemu-user-static file libglm-dev libtweeny-dev nlohmann-json3-dev"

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
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500
echo "arm64 check passed in $((SECONDS - started)) s"
