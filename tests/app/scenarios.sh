#!/usr/bin/env bash
# Runs the game headless as a player or a script would, and checks what it leaves behind.
# Usage: scenarios.sh [emulator and its arguments] path/to/skirmora
set -uo pipefail
game=("$@")
source "$(dirname "$0")/check.sh"
# The stores' locks go to a folder of this run's own.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
lock_of() { echo "$XDG_RUNTIME_DIR/skirmora/skirmora-store-$(stat -L -c %d-%i "$1").lock"; }
errors_of() { "$@" 2>&1 >/dev/null | grep -e '^error: ' -e '^warning: '; return "${PIPESTATUS[0]}"; }  # a run's errors and warnings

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
    # Not while another game plays on the old store: the move waits for a later start.
    cp "$old" "$root/old.before"
    out="$(flock -n "$(lock_of "$old")" env SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "${run_env[@]}" \
        "${game[@]}" --seconds 1 2>&1 >/dev/null | grep -e '^error: ' -e '^warning: ' -e 'moved')"; status=$?
    check "$setup: an old store in use stops the start" [ $status -ne 0 ]
    check "$setup: an old store in use is said in one line" \
        [ "$out" = "error: preference store $old is in use by another game; not moving it to $new while it is (it moves on a later start)" ]
    check "$setup: the old store in use stays where it is, as it was" cmp -s "$old" "$root/old.before"
    check "$setup: and no new store is made" [ ! -e "$new" ]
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
check "report keys in order" [ "$(jq -r 'keys_unsorted | join(",")' "$R")" = "seed,skill,matches,summary" ]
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

# --stats: a portrait match seen through the following camera; both fighters on screen in
# every sampled frame of the fight, and the mix metered.
S="$work/stats.json"
SDL_VIDEODRIVER=offscreen "${game[@]}" --headless --portrait --autoplay --matches 1 --seed 1 --prefs "$work/stats.db" \
    --stats "$S" >/dev/null 2>&1
check "stats run exits 0" [ $? -eq 0 ]
check "stats keys in order" [ "$(jq -r 'keys_unsorted | join(",")' "$S")" = "frames,drawCalls,triangles,fightFrames,fighters,mix" ]
check "a frame drawn every half second" [ "$(jq '.frames' "$S")" -gt 60 ] && [ "$(jq '.drawCalls.max' "$S")" -gt 10 ]
check "both fighters shown in every fight frame" [ "$(jq '[.fighters[] | select(.shown != 1)] | length' "$S")" -eq 0 ]
check "fighters stand 110 px or taller, the median 140 px or taller" \
    [ "$(jq '[.fighters[] | select(.heightPx.min < 110 or .heightPx.median < 140)] | length' "$S")" -eq 0 ]
check "a fighter is seen through a faded wall now and then" \
    [ "$(jq '[.fighters[] | select(.throughFadedWall > 0)] | length' "$S")" -gt 0 ]
check "the mix was metered, never clipped" [ "$(jq '.mix.samples' "$S")" -gt 0 ] && [ "$(jq '.mix.clipped' "$S")" -eq 0 ] && \
    [ "$(jq '.mix.peakDbfs < 0' "$S")" = true ]
# The same landscape: 60 px or taller, shown in every frame.
SL="$work/stats-landscape.json"
SDL_VIDEODRIVER=offscreen "${game[@]}" --headless --autoplay --matches 1 --seed 1 --prefs "$work/stats-landscape.db" \
    --stats "$SL" >/dev/null 2>&1
check "landscape stats run exits 0" [ $? -eq 0 ]
check "landscape: both fighters shown in every fight frame, 60 px or taller" \
    [ "$(jq '[.fighters[] | select(.shown != 1 or .heightPx.min < 60)] | length' "$SL")" -eq 0 ]
check "the matches ended by themselves" [ "$(grep -c -x -e "ACTION (Win Game)" -e "ACTION (Lose Game)" "$work/auto.log")" -eq 20 ]
check "the report names the default skill" [ "$(jq -r .skill "$R")" = median ]

# Skills order the results: on a small fixed run the expert wins more matches than the novice.
for skill in novice expert; do
    "${game[@]}" --headless --autoplay --autoplay-skill "$skill" --matches 6 --seed 9 --seconds 3600 \
        --prefs "$work/$skill.db" --report "$work/$skill.json" >/dev/null 2>&1
    check "$skill run exits 0" [ $? -eq 0 ]
    check "$skill report names its skill" [ "$(jq -r .skill "$work/$skill.json")" = "$skill" ]
done
wins() { jq '[.matches[] | select(.result == "win")] | length' "$1"; }
check "the expert wins more than the novice" [ "$(wins "$work/expert.json")" -gt "$(wins "$work/novice.json")" ]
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
    "--keys F0@0" "--keys F01@0" "--do StartGame@0x1" "--autoplay-skill" "--autoplay-skill pro" "--autoplay-skill expert --seconds 1"; do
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

# A second game on a store in use is refused, through any name for it; the first keeps the store.
U="$work/inuse.db"
"${game[@]}" --headless --seconds 1 --prefs "$U" --do StartGame@0.1,AddCoin@0.2 >/dev/null 2>&1
mkdir -p "$work/sub"; ln -s "$U" "$work/inuse-link.db"; ln "$U" "$work/inuse-hard.db"
cp "$U" "$work/inuse.before"
for name in "$U" "$work/inuse-link.db" "$work/inuse-hard.db" "$work/sub/../inuse.db"; do
    out="$(flock -n "$(lock_of "$U")" "${game[@]}" --headless --seconds 1 --prefs "$name" --do StartGame@0.1,AddCoin@0.2 2>&1)"
    status=$?
    check "second game on $name exits non-zero" [ $status -ne 0 ]
    check "second game on $name explained in one line" [ "$out" = "error: preference store $name is in use by another game" ]
done
check "the store in use is kept byte for byte" cmp -s "$U" "$work/inuse.before"
check "store is the user's alone" [ "$(stat -c %a "$U")" = 600 ]
# The lock file is never reached through a link; a link where older versions kept it is ignored.
lock="$(lock_of "$U")"; rm -f "$lock"; ln -s "$work/lock-target" "$lock"
out="$(errors_of "${game[@]}" --headless --seconds 1 --prefs "$U")"; status=$?
check "a linked lock file stops the start" [ $status -ne 0 ]
check "a linked lock file explained in one line" [ "$out" = "error: cannot lock the preference store $U: $lock is a symbolic link" ]
check "the link's target is not made" [ ! -e "$work/lock-target" ]
rm -f "$lock"; ln -s "$work/lock-target" "$U.lock"
"${game[@]}" --headless --seconds 1 --prefs "$U" >/dev/null 2>&1
check "a dangling PATH.lock link is left alone" [ $? -eq 0 ] && [ ! -e "$work/lock-target" ]

# The report never replaces the store, a folder or anything but a regular file, and is
# refused before the run; a link planted where the report's temporary file might go is not
# followed.
cp "$U" "$work/inuse.before"
mkfifo "$work/fifo"
for report in "$U" "$work/inuse-link.db" "$work/inuse-hard.db" "$work" "$work/fifo"; do
    out="$(errors_of "${game[@]}" --headless --autoplay --matches 1 --prefs "$U" --report "$report")"; status=$?
    check "--report $report is refused" [ $status -ne 0 ]
    check "--report $report is explained in one line" one_line "$out"
    check "--report $report is refused at the start" bash -c "! grep -q -F 'ACTION (Start Game)' <<<'$out'"
done
check "the store named by --report is kept byte for byte" cmp -s "$U" "$work/inuse.before"
check "the pipe is still a pipe" [ -p "$work/fifo" ]
# As root, a device node of our own (the null device's numbers).
if [ "$(id -u)" -eq 0 ] && mknod "$work/device" c 1 3 2>/dev/null; then
    out="$(errors_of "${game[@]}" --headless --seconds 1 --report "$work/device")"; status=$?
    check "--report at a device node is refused in one line" [ $status -ne 0 ] && \
        [ "$out" = "error: --report: $work/device is not a regular file" ]
    check "the device node is still one" [ -c "$work/device" ]
fi
echo "keep me" >"$work/victim"; ln -s "$work/victim" "$work/rep.json.tmp"
"${game[@]}" --headless --seconds 1 --report "$work/rep.json" >/dev/null 2>&1
check "a run with a planted REPORT.tmp link exits 0" [ $? -eq 0 ]
check "the link's target is untouched" [ "$(cat "$work/victim")" = "keep me" ]
check "the report is written" jq -e .summary "$work/rep.json" >/dev/null
check "no temporary file is left" bash -c "! ls '$work'/rep.json.tmp-* >/dev/null 2>&1"

# A full disk (files may not grow: RLIMIT_FSIZE, with SIGXFSZ ignored) is not a damaged store:
# the run stops in one line naming the store and the store stays as it was.
F="$work/full.db"
sqlite3 "$F" "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
              INSERT INTO prefs VALUES('WalletCoins', 777);" >/dev/null
cp "$F" "$work/full.before"
full_disk() { (trap '' XFSZ; ulimit -f "$1"; shift; exec "$@"); }
out="$(errors_of full_disk 16 "${game[@]}" --headless --seconds 1 --prefs "$F" --do StartGame@0.1,AddCoin@0.2)"; status=$?
check "a full disk at the start exits non-zero" [ $status -ne 0 ]
check "a full disk at the start is one line naming the store" [ "$out" = "error: cannot open the preference store $F: disk I/O error" ]
check "a full disk keeps the store byte for byte" cmp -s "$F" "$work/full.before"
check "a full disk moves nothing aside" bash -c "! ls '$F'.corrupt-* >/dev/null 2>&1"
# Room to open, none for the journal to grow: the changes that could not be written are named.
coins="StartGame@0.1$(for i in $(seq 11 30); do printf ',AddCoin@0.%s' "$i"; done)"
out="$(errors_of full_disk 32 "${game[@]}" --headless --seconds 1 --prefs "$F" --do "$coins")"; status=$?
check "changes lost to a full disk end the run non-zero" [ $status -ne 0 ]
starts_with() { [[ "$1" == "$2"* ]]; }
check "the line says what was lost" starts_with "$(tail -n 1 <<<"$out")" \
    "error: preference store $F: 1 change could not be written and is lost (WalletCoins = 797): "
check "the store is sound after it" [ "$(sqlite3 "$F" 'PRAGMA quick_check')" = ok ]
check "and holds what it could take" [ "$(pref "$F" WalletCoins)" -gt 777 ]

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

# A broken model file (here cut short) stops the game when a scene takes it, said once in
# one line naming the file.
head -c 3000 "$(dirname "$0")/../../assets/models/Fighter.glb" > "$A/models/Fighter.glb"
out="$(errors_of env SKIRMORA_ASSETS="$A" "${game[@]}" --headless --seconds 1 --prefs "$work/m.db")"; status=$?
cp "$(dirname "$0")/../../assets/models/Fighter.glb" "$A/models/Fighter.glb"
check "a broken model exits non-zero" [ $status -ne 0 ]
check "a broken model is said once, naming its file" one_line_naming "$out" "$A/models/Fighter.glb: "

# An absurd navigation value stops the run once, in one line with its file and line.
sed -i '0,/"cellSize": [0-9.]*/s//"cellSize": 0.0005/' "$A/navigation/Arena.json"
out="$(errors_of env SKIRMORA_ASSETS="$A" "${game[@]}" --headless --seconds 3 --do StartGame@1)"; status=$?
cp "$(dirname "$0")/../../assets/navigation/Arena.json" "$A/navigation/Arena.json"
check "a cellSize of 0.0005 exits non-zero" [ $status -ne 0 ]
check "a cellSize of 0.0005 is said once, with its file and line" \
    one_line_naming "$out" "$A/navigation/Arena.json:2: 'cellSize' is out of range (0.05..2)"

mkdir -p "$work/ro"; touch "$work/ro/file"
out="$("${game[@]}" --headless --seconds 1 --prefs "$work/ro/file/prefs.db" 2>&1)"; status=$?
check "unusable store location stops the start" [ $status -ne 0 ]
check "unusable store location explained in one line" one_line "$out"

finish
