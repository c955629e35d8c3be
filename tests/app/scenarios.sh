#!/usr/bin/env bash
# Runs the game headless as a player or a script would, and checks what it leaves behind.
# Usage: scenarios.sh [emulator and its arguments] path/to/skirmora
set -uo pipefail
game=("$@")
source "$(dirname "$0")/check.sh"

pref() { sqlite3 "$1" "SELECT value FROM prefs WHERE key = '$2'"; }
in_order() {  # in_order logfile line...
    local file="$1"; shift
    local last=0 n
    for line in "$@"; do
        n=$(grep -n -x -F "$line" "$file" | cut -d: -f1 | awk -v l="$last" '$1 > l {print; exit}')
        [ -n "$n" ] || { echo "  missing in order: $line"; return 1; }
        last=$n
    done
}

# A scripted game: start, pause, continue, win.
P="$work/prefs.db"; L="$work/run1.log"
"${game[@]}" --headless --seconds 6 --prefs "$P" --log "$L" --do StartGame@1,Pause@2,ContinuePause@3,WinGame@4
check "scripted run exits 0" [ $? -eq 0 ]
check "actions logged in order" in_order "$L" "ACTION (Start Game)" "ACTION (Pause)" "ACTION (Continue Pause)" \
    "ACTION (End Game)" "ACTION (Win Game)"
check "level advanced to 2" [ "$(pref "$P" CurrentLevelKey)" = 2 ]
check "continues level 2" [ "$(pref "$P" CurrentLevelContinuesKey)" = 2 ]
check "next arena index 1" [ "$(pref "$P" CurrentMapNameKey)" = 1 ]
check "coins saved" [ "$(pref "$P" WalletCoins)" = 20 ]

"${game[@]}" --headless --seconds 6 --prefs "$P" --log "$work/run2.log" --do StartGame@1,Pause@2,ContinuePause@3,WinGame@4
check "second run exits 0" [ $? -eq 0 ]
check "second win leaves level 3" [ "$(pref "$P" CurrentLevelKey)" = 3 ]

# Headless runs are deterministic: the same inputs log the same lines.
"${game[@]}" --headless --seconds 3 --seed 7 --prefs "$work/d1.db" --log "$work/d1.log" --do StartGame@1 >/dev/null 2>&1
"${game[@]}" --headless --seconds 3 --seed 7 --prefs "$work/d2.db" --log "$work/d2.log" --do StartGame@1 >/dev/null 2>&1
check "identical runs log identically" cmp -s "$work/d1.log" "$work/d2.log"

# A garbage preference file is moved aside with a warning, and the run still succeeds.
G="$work/garbage.db"
head -c 4096 /dev/urandom > "$G"
"${game[@]}" --headless --seconds 2 --prefs "$G" --log "$work/garbage.log" 2>/dev/null
check "run on a garbage store exits 0" [ $? -eq 0 ]
check "garbage store moved aside" bash -c "ls '$G'.corrupt-* >/dev/null 2>&1"
check "warning names both paths" grep -q "warning: preference store $G .*moved it to $G.corrupt-" "$work/garbage.log"
check "fresh store works" [ "$(sqlite3 "$G" 'SELECT count(*) FROM prefs')" -ge 0 ]

# The haptic switch follows the stored setting from the start.
H="$work/haptic.db"
"${game[@]}" --headless --seconds 3 --prefs "$H" --log "$work/h1.log" >/dev/null 2>&1
check "fresh store logs Haptic True" grep -q -x "Haptic True" "$work/h1.log"
sqlite3 "$H" "UPDATE prefs SET value = 0 WHERE key = 'SettingsValueHaptic'; INSERT OR IGNORE INTO prefs VALUES('SettingsValueHaptic', 0);"
"${game[@]}" --headless --seconds 3 --prefs "$H" --log "$work/h2.log" >/dev/null 2>&1
check "stored 0 logs Haptic False" grep -q -x "Haptic False" "$work/h2.log"

# Sound really plays: the mix of a headless run, written as a 16-bit mono WAV at 48 kHz.
peak() {  # peak file from_seconds to_seconds: largest sample magnitude in that span
    local skip=$((44 + $2 * 96000)) count=$((($3 - $2) * 96000))
    od -A n -v -t d2 -j "$skip" -N "$count" "$1" | awk '{for (i = 1; i <= NF; i++) {v = $i < 0 ? -$i : $i; if (v > m) m = v}} END {print m + 0}'
}
W="$work/win.wav"
"${game[@]}" --headless --seconds 4 --prefs "$work/w.db" --audio-wav "$W" --do StartGame@1,WinGame@2 >/dev/null 2>&1
check "win run writes a WAV" [ -s "$W" ]
check "the win sound is heard after 2 s" [ "$(peak "$W" 2 4)" -gt 1000 ]
Q="$work/quiet.db"
"${game[@]}" --headless --seconds 1 --prefs "$Q" >/dev/null 2>&1
sqlite3 "$Q" "INSERT OR REPLACE INTO prefs VALUES('SettingsValueSoundSfx', 0); INSERT OR REPLACE INTO prefs VALUES('SettingsValueSoundAmbient', 0);"
"${game[@]}" --headless --seconds 4 --prefs "$Q" --audio-wav "$work/quiet.wav" --do StartGame@1,WinGame@2 >/dev/null 2>&1
check "with both sound settings off the run is silent" [ "$(peak "$work/quiet.wav" 0 4)" -eq 0 ]

# In a window (an offscreen GL context here) the last frame can be saved as a PNG.
S="$work/shot.png"
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "${game[@]}" --seconds 3 --prefs "$work/shot.db" --screenshot "$S" >/dev/null 2>&1
check "windowed run with --screenshot exits 0" [ $? -eq 0 ]
check "the screenshot is a PNG" [ "$(head -c 8 "$S" | od -A n -t x1 | tr -d ' ')" = "89504e470d0a1a0a" ]
# Headless, the one frame at the end is drawn offscreen.
"${game[@]}" --headless --seconds 2 --prefs "$work/shot.db" --screenshot "$work/headless.png" >/dev/null 2>&1
check "headless run with --screenshot exits 0" [ $? -eq 0 ]
check "the headless screenshot is a PNG" [ "$(head -c 8 "$work/headless.png" | od -A n -t x1 | tr -d ' ')" = "89504e470d0a1a0a" ]
"${game[@]}" --headless --seconds 1 --prefs "$work/shot.db" --screenshot "$work/no-such-dir/x.png" 2>"$work/shot.err"
check "an unwritable screenshot path exits non-zero" [ $? -ne 0 ]
check "its error is one line" [ "$(grep -c -e '--screenshot' "$work/shot.err")" -eq 1 ]
check "and the output ends in a newline" [ "$(tail -c 1 "$work/shot.err" | od -A n -t x1 | tr -d ' ')" = 0a ]

# With no --prefs a window plays on the store in the platform's folder for the user's data; a
# store left where earlier versions kept it is moved there on the first run, values and all.
windowed() { SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$@"; }
for setup in xdg home; do
    root="$work/move-$setup"
    if [ "$setup" = xdg ]; then
        old="$root/xdg/skirmora/prefs.db"; new="$root/xdg/Skirmora/Skirmora/prefs.db"
        run_env=(env XDG_DATA_HOME="$root/xdg" HOME="$root/home")
    else
        old="$root/home/.local/share/skirmora/prefs.db"; new="$root/home/.local/share/Skirmora/Skirmora/prefs.db"
        run_env=(env -u XDG_DATA_HOME HOME="$root/home")
    fi
    mkdir -p "$(dirname "$old")"
    sqlite3 "$old" "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
                    INSERT INTO prefs VALUES('WalletCoins', 345);" >/dev/null
    "${run_env[@]}" "${game[@]}" --headless --seconds 1 --do StartGame@0.2,AddCoin@0.5 >/dev/null 2>&1
    check "$setup: a headless run without --prefs leaves the old store alone" [ -f "$old" ] && [ ! -e "$new" ]
    check "$setup: and writes no store of its own" [ -z "$(find "$root" -name '*.db*' ! -path "$old")" ]
    windowed "${run_env[@]}" "${game[@]}" --seconds 2 --log "$root/run.log" >/dev/null 2>&1
    check "$setup: run with an old store exits 0" [ $? -eq 0 ]
    check "$setup: the store is in the new place" [ -f "$new" ]
    check "$setup: nothing is left in the old place" [ ! -e "$old" ]
    check "$setup: the moved store keeps its values" [ "$(pref "$new" WalletCoins)" = 345 ]
    check "$setup: the move is logged" grep -q -x -F "moved the preference store from $old to $new" "$root/run.log"
    windowed "${run_env[@]}" "${game[@]}" --seconds 1 --log "$root/again.log" >/dev/null 2>&1
    check "$setup: the next run moves nothing" bash -c "! grep -q 'moved the preference store' '$root/again.log'"
    check "$setup: and keeps the values" [ "$(pref "$new" WalletCoins)" = 345 ]
done

# The autopilot plays twenty matches by itself and reports them.
R="$work/r.json"
"${game[@]}" --headless --autoplay --matches 20 --seed 1 --seconds 12000 --prefs "$work/auto.db" --log "$work/auto.log" \
    --report "$R" >/dev/null 2>&1
check "autoplayed run exits 0" [ $? -eq 0 ]
check "report keys in order" [ "$(jq -r 'keys_unsorted | join(",")' "$R")" = "seed,matches,summary" ]
check "match keys in order" [ "$(jq -r '.matches[0] | keys_unsorted | join(",")' "$R")" = \
    "arena,result,coinsBefore,coinsAfter,gems,pickups,rounds" ]
check "round keys in order" [ "$(jq -r '.matches[0].rounds[0] | keys_unsorted | join(",")' "$R")" = \
    "weapon,winner,seconds,damageByPlayer,damageByOpponent" ]
check "summary keys in order" [ "$(jq -r '.summary | keys_unsorted | join(",")' "$R")" = \
    "matches,winRate,meanRoundSeconds,winRateByWeapon" ]
check "twenty finished matches" [ "$(jq '.matches | length' "$R")" -eq 20 ]
check "wins and losses" [ "$(jq '[.matches[] | select(.result == "win")] | length' "$R")" -gt 0 ] && \
    [ "$(jq '[.matches[] | select(.result == "lose")] | length' "$R")" -gt 0 ]
check "every match pays its gems once" [ "$(jq '[.matches[] | select(.coinsAfter - .coinsBefore != .gems)] | length' "$R")" -eq 0 ]
check "the report was renamed into place" [ ! -e "$R.tmp" ]
check "the matches ended by themselves" [ "$(grep -c -x -e "ACTION (Win Game)" -e "ACTION (Lose Game)" "$work/auto.log")" -eq 20 ]
mkdir -p "$work/noreport"
"${game[@]}" --headless --autoplay --matches 1 --seconds 600 --prefs "$work/auto2.db" --report "$work/noreport/missing/r.json" >/dev/null 2>&1
check "an unwritable report path stops the start" [ $? -ne 0 ]
out="$("${game[@]}" --headless --seconds 1 --prefs "$work/auto2.db" --report "$work/noreport/missing/r.json" 2>&1)"
check "an unwritable report path explained in one line" one_line "$out"

# Bad input stops with one line and a non-zero status.
out="$(SKIRMORA_ASSETS="$work/nowhere" "${game[@]}" --headless --seconds 1 --prefs "$work/x.db" 2>&1)"; status=$?
check "a wrong SKIRMORA_ASSETS stops the start" [ $status -ne 0 ]
check "a wrong SKIRMORA_ASSETS is explained in one line" one_line "$out"
for args in "--bogus" "--seconds" "--seconds abc" "--do Jump@1" "--do StartGame" "--seed -4" "--report" "--matches 0" \
    "--seconds 1e300" "--seconds 604801" "--seconds -1" "--seconds nan" "--do StartGame@1e300" "--matches 1e300" \
    "--seed 4294967296" "--keys Foo@1" "--keys Tab" "--keys Tab@nan" "--seconds 0x1" "--seconds 1e1" "--seconds +1" \
    "--seed 0x10" "--seed +1" "--matches 2" "--keys F99999999999@0" "--keys F4294967297@0" "--keys F25@0" \
    "--keys F0@0" "--keys F01@0" "--do StartGame@0x1"; do
    # shellcheck disable=SC2086
    "${game[@]}" --headless $args >"$work/bad-args.txt" 2>&1; status=$?
    check "'$args' exits non-zero" [ $status -ne 0 ]
    check "'$args' explains in one line" one_line "$(<"$work/bad-args.txt")"
    check "'$args' error ends with a newline" [ "$(tail -c 1 "$work/bad-args.txt" | od -A n -t x1 | tr -d ' ')" = 0a ]
done
# Numbers are plain decimals: a leading space is not one.
for args in "--seconds| 1" "--seed| 1" "--seconds|1 " "--do|StartGame@ 1"; do
    "${game[@]}" --headless "${args%%|*}" "${args#*|}" >"$work/bad-args.txt" 2>&1; status=$?
    check "'$args' exits non-zero" [ $status -ne 0 ]
    check "'$args' explains in one line" one_line "$(<"$work/bad-args.txt")"
done
# Up to F24 the function keys are keys.
"${game[@]}" --headless --seconds 0.5 --keys F24@0.1,F13@0.2,F1@0.3 >/dev/null 2>&1
check "--keys F1, F13 and F24 are taken" [ $? -eq 0 ]

# --help and -h list every flag, one line each, and the README's table lists the same flags.
readme="$(dirname "$0")/../../README.md"
for h in --help -h; do
    "${game[@]}" $h >"$work/help.txt" 2>&1; status=$?
    check "$h exits 0" [ $status -eq 0 ]
    check "$h lists --headless, --prefs and --report" grep -q -e '^  --headless ' "$work/help.txt" && \
        grep -q -e '^  --prefs PATH ' "$work/help.txt" && grep -q -e '^  --report FILE ' "$work/help.txt"
done
help_flags="$(grep -o -e '^  --[a-z-]*' "$work/help.txt" | tr -d ' ' | sort)"
readme_flags="$(grep -o -e '^| `--[a-z-]*' "$readme" | cut -c4- | sort -u)"
check "each flag has one line of help" [ "$(printf '%s\n' "$help_flags" | sort -u)" = "$help_flags" ]
check "--help and the README list the same flags" [ "$help_flags" = "$readme_flags" ]

for flag in --prefs --log --screenshot --audio-wav; do
    out="$("${game[@]}" --headless --seconds 1 "$flag" "" 2>&1)"; status=$?
    check "empty $flag exits non-zero" [ $status -ne 0 ]
    check "empty $flag explains in one line" one_line "$out"
done

# A second game on a store in use is refused; the first keeps the store.
U="$work/inuse.db"
"${game[@]}" --headless --seconds 1 --prefs "$U" >/dev/null 2>&1
out="$(flock -n "$U.lock" "${game[@]}" --headless --seconds 1 --prefs "$U" 2>&1)"; status=$?
check "second game on a store in use exits non-zero" [ $status -ne 0 ]
check "second game on a store in use explained in one line" [ "$out" = "error: preference store $U is in use by another game" ]
check "store is the user's alone" [ "$(stat -c %a "$U")" = 600 ]

# A store whose file carries a trigger is moved aside before the game writes to it.
T="$work/trigger.db"
sqlite3 "$T" "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID; CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;"
"${game[@]}" --headless --seconds 2 --prefs "$T" --log "$work/trigger.log" --do StartGame@1,AddCoin@1.5 2>/dev/null
check "run on a store with a trigger exits 0" [ $? -eq 0 ]
check "store with a trigger moved aside" bash -c "ls '$T'.corrupt-* >/dev/null 2>&1"
check "fresh store has no trigger" [ "$(sqlite3 "$T" "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")" = 0 ]

# Broken game files stop the start with their file and line.
A="$work/assets"
cp -r "$(dirname "$0")/../../assets" "$A"
one_line_naming() {  # one_line_naming text expected-part
    one_line "$1" && [[ "$1" == *"$2"* ]]
}
broken_scene() {  # broken_scene what object-json: the object goes first in the first scene
    sed -i "0,/\"objects\": \[/s//\"objects\": [$2,/" "$A/scenes/Splash.json"
    out="$(SKIRMORA_ASSETS="$A" "${game[@]}" --headless --seconds 1 --prefs "$work/b.db" 2>&1)"; status=$?
    cp "$(dirname "$0")/../../assets/scenes/Splash.json" "$A/scenes/Splash.json"
    check "$1 exits non-zero" [ $status -ne 0 ]
    check "$1 explained in one line with file:line" one_line_naming "$out" "$A/scenes/Splash.json:"
}
broken_scene "a number beyond a double" '{"name": "X", "position": [1e309, 0, 0]}'
broken_scene "a huge layer" '{"name": "X", "layer": 1e300}'
broken_scene "a wrapping layer" '{"name": "X", "layer": 4294967304}'
broken_scene "an infinite scale" '{"name": "X", "scale": 1e39}'
# Nesting deep enough to overflow a recursive reader's stack.
{ printf '{"objects": [{"name": "X",\n"position": '; printf '%0.s[' $(seq 100000); printf '%0.s]' $(seq 100000); printf '}]}\n'; } \
    > "$A/scenes/Splash.json"
out="$(SKIRMORA_ASSETS="$A" "${game[@]}" --headless --seconds 1 --prefs "$work/b.db" 2>&1)"; status=$?
cp "$(dirname "$0")/../../assets/scenes/Splash.json" "$A/scenes/Splash.json"
check "arrays 100,000 deep exit non-zero" [ $status -ne 0 ]
check "arrays 100,000 deep explained in one line" one_line_naming "$out" "$A/scenes/Splash.json:2: nested deeper than"

# A broken model file (here cut short) stops the game when a scene takes it, its error line
# naming the file.
head -c 3000 "$(dirname "$0")/../../assets/models/Fighter.glb" > "$A/models/Fighter.glb"
out="$(SKIRMORA_ASSETS="$A" "${game[@]}" --headless --seconds 1 --prefs "$work/m.db" 2>&1)"; status=$?
cp "$(dirname "$0")/../../assets/models/Fighter.glb" "$A/models/Fighter.glb"
check "a broken model exits non-zero" [ $status -ne 0 ]
check "a broken model's error line names it" one_line_naming "$(printf '%s\n' "$out" | tail -n 1)" "$A/models/Fighter.glb: "

mkdir -p "$work/ro"; touch "$work/ro/file"
out="$("${game[@]}" --headless --seconds 1 --prefs "$work/ro/file/prefs.db" 2>&1)"; status=$?
check "unusable store location stops the start" [ $status -ne 0 ]
check "unusable store location explained in one line" one_line "$out"

finish
