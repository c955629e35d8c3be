#!/usr/bin/env bash
# Installs what the game needs, builds it and plays: in a window where there is a display,
# headless (a 10 s scripted run) otherwise. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKIRMORA_TESTS=OFF -DSKIRMORA_BENCH=OFF
cmake --build build -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/app/skirmora "$@"
else
    echo "No display: running headless for 10 seconds."
    exec ./build/app/skirmora --headless --seconds 10 --do StartGame@1 "$@"
fi
