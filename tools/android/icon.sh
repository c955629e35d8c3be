#!/usr/bin/env bash
# Draws the launcher icon (android/res/mipmap-*/ic_launcher.png) again with the game's own
# renderer, offscreen: after a change to the fighters' looks. Needs a build in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build build --target skirmora_icon
SDL_VIDEODRIVER=offscreen build/app/skirmora_icon android/res >/dev/null
ls -l android/res/mipmap-*/ic_launcher.png
