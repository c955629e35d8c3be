#!/usr/bin/env bash
# Installs the build into a fresh folder and plays the game from there: the installed tree
# must carry everything the game reads, and nothing may lead back to the sources.
# Usage: installed.sh build-folder [emulator and its arguments]
set -uo pipefail
build="$1"; shift
emulator=("$@")
source "$(dirname "$0")/check.sh"

prefix="$work/Skirmora Game"  # a space, as in many users' folders
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install succeeds" [ $? -eq 0 ]
check "binary installed" [ -x "$prefix/skirmora" ]
check "scenes installed" [ -f "$prefix/assets/scenes/build.json" ]
check "fonts installed with their licence" [ -f "$prefix/assets/fonts/DejaVuSans.ttf" ] && [ -f "$prefix/assets/fonts/DejaVuSans-Bold.ttf" ] && [ -f "$prefix/assets/fonts/LICENSE" ]
source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
check "the binary names no data folder of the sources" bash -c "! grep -qaF '$source_dir/assets' '$prefix/skirmora'"

# Played from elsewhere, with no hint in the environment.
cd "$work" || exit 1
env -u SKIRMORA_ASSETS "${emulator[@]}" "$prefix/skirmora" --headless --seconds 4 --prefs "$work/p.db" \
    --log "$work/run.log" --do StartGame@1 >/dev/null 2>&1
check "installed game runs headless" [ $? -eq 0 ]
check "installed game starts a match" grep -q -x "ACTION (Start Game)" "$work/run.log"
env -u SKIRMORA_ASSETS SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "${emulator[@]}" "$prefix/skirmora" --seconds 2 \
    --prefs "$work/w.db" --log "$work/window.log" --screenshot "$work/shot.png" >/dev/null 2>&1
check "installed game draws a frame" [ -s "$work/shot.png" ]
check "installed game finds its fonts" bash -c "! grep -q 'cannot read font' '$work/window.log'"

# Without its data folder it stops with one line naming where it looked; the variable
# points it elsewhere.
mv "$prefix/assets" "$prefix/data"
out="$(env -u SKIRMORA_ASSETS "${emulator[@]}" "$prefix/skirmora" --headless --seconds 1 --prefs "$work/p.db" 2>&1)"
status=$?
check "missing data stops the start" [ $status -ne 0 ]
check "missing data explained in one line" one_line "$out"
check "the line names the folder looked in" grep -qF "$prefix/assets" <<<"$out"
SKIRMORA_ASSETS="$prefix/data" "${emulator[@]}" "$prefix/skirmora" --headless --seconds 2 --prefs "$work/p.db" >/dev/null 2>&1
check "SKIRMORA_ASSETS points the game at its data" [ $? -eq 0 ]

finish
