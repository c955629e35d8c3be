#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: every view in a landscape 1280x720 window and a
# portrait 1080x2400 one, into docs/screenshots/<view>-<landscape|portrait>.png.
# Usage: tools/screenshots.sh [path/to/skirmora] [output folder]
set -uo pipefail
game="${1:-build/app/skirmora}"
out="${2:-docs/screenshots}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# shot VIEW ARENA_INDEX ARGS...: one run per orientation, on a fresh preference store (holding
# SHOT_COINS coins when that is set).
shot() {
    local view="$1" arena="$2"; shift 2
    for orientation in landscape portrait; do
        local db="$work/$view-$orientation.db" flags=() screen="1280x720x24"
        # The portrait screen is a phone's: 400 dpi, so millimetre sizes show as on one.
        if [ "$orientation" = portrait ]; then flags=(--portrait); screen="1080x2400x24 -dpi 400"; fi
        if [ "$arena" -gt 0 ] || [ -n "${SHOT_COINS:-}" ]; then
            "$game" --headless --seconds 0.1 --prefs "$db" >/dev/null 2>&1
            sqlite3 "$db" "INSERT OR REPLACE INTO prefs VALUES('CurrentMapNameKey', $arena);"
            [ -z "${SHOT_COINS:-}" ] || sqlite3 "$db" "INSERT OR REPLACE INTO prefs VALUES('WalletCoins', $SHOT_COINS);"
        fi
        xvfb-run -a -s "-screen 0 $screen" "$game" "${flags[@]}" --prefs "$db" --seed 3 \
            --screenshot "$out/$view-$orientation.png" "$@" >/dev/null 2>&1 ||
            echo "FAILED: $view $orientation"
    done
}

# shot_headless VIEW PREF_KEY PREF_VALUE ARGS...: a headless run (fixed 1/60 s frames, so the
# same moment every time), its last frame drawn offscreen; the store preset with one value.
shot_headless() {
    local view="$1" key="$2" value="$3"; shift 3
    for orientation in landscape portrait; do
        local db="$work/$view-$orientation.db" flags=()
        if [ "$orientation" = portrait ]; then flags=(--portrait); fi
        "$game" --headless --seconds 0.1 --prefs "$db" >/dev/null 2>&1
        sqlite3 "$db" "INSERT OR REPLACE INTO prefs VALUES('$key', $value);"
        SDL_VIDEODRIVER=offscreen "$game" --headless "${flags[@]}" --prefs "$db" --seed 3 \
            --screenshot "$out/$view-$orientation.png" "$@" >/dev/null 2>&1 ||
            echo "FAILED: $view $orientation"
    done
}

shot start 0 --seconds 3
shot round-result 0 --autoplay --seconds "${ROUND_RESULT_SECONDS:-11}"
shot win 0 --seconds 5 --do StartGame@1,WinGame@3
shot lose 0 --seconds 5 --do StartGame@1,LoseGame@3
SHOT_COINS=400 shot shop-skin-bought 0 --seconds 6 --keys Tab@2,Tab@2.3,Tab@2.6,Enter@2.9,Tab@3.8,Tab@4.1,Tab@4.4,Enter@4.7
shot settings 0 --seconds 4 --keys Tab@2,Tab@2.3,Enter@2.6
# A fighter seen through the wall it stands behind (the wall faded): a headless run, so the
# moment is the same every time.
SDL_VIDEODRIVER=offscreen "$game" --headless --portrait --autoplay --seed 3 --seconds 17 \
    --screenshot "$out/faded-wall-portrait.png" >/dev/null 2>&1 || echo "FAILED: faded-wall portrait"
# Each arena mid-fight in the second round (a gun's round: flashes, trails, hits).
shot_headless fight-arena1 CurrentMapNameKey 0 --autoplay --seconds 19
shot_headless fight-arena2 CurrentMapNameKey 1 --autoplay --seconds 19
shot_headless fight-arena3 CurrentMapNameKey 2 --autoplay --seconds 19
# The player falls to the opponent's knife: the kill's flash of light, the fading body.
shot_headless death CurrentMapNameKey 0 --autoplay --seconds 9.9
# The knife halfway to level 2 before the match: its result card counts over.
shot_headless level-up KnifeExperience 50 --autoplay --seconds 11.2
ls "$out"
