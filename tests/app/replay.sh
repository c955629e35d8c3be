#!/usr/bin/env bash
# Replays end to end: record real runs on the shipped scenes (autoplayed headless, scripted
# keys, a window through SDL's offscreen driver), play them back, and damage them.
# Usage: replay.sh [emulator and its arguments] path/to/skirmora
set -uo pipefail
game=("$@")
source "$(dirname "$0")/check.sh"
cd "$work"

errors() { grep -c '^error: ' "$1"; }  # errors file: how many error lines the run wrote

# Three autoplayed matches (one in each arena) recorded, then replayed: the same report.
"${game[@]}" --headless --autoplay --matches 3 --seed 4 --record r.rep --report a.json --log a.log 2>/dev/null
check "recording run exits 0" [ $? -eq 0 ]
check "the report has three matches" [ "$(grep -c '"arena": "Arena[123]"' a.json)" -eq 3 ]
"${game[@]}" --headless --replay r.rep --report b.json --log b.log 2>b.err
check "replay exits 0" [ $? -eq 0 ]
check "replay gives the same report" cmp -s a.json b.json
check "replay logs the same lines" cmp -s a.log b.log
check "replay writes no error" [ "$(errors b.err)" -eq 0 ]

# A match in each arena, from a store that names it: the store's values travel in the file.
for arena in 0 1 2; do
    sqlite3 "arena$arena.db" "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
        INSERT INTO prefs VALUES('CurrentMapNameKey', $arena), ('WalletCoins', 55);"
    "${game[@]}" --headless --autoplay --matches 1 --seed 6 --prefs "arena$arena.db" --record "arena$arena.rep" \
        --report "arena$arena-a.json" 2>/dev/null
    check "arena $arena: the match is played there" grep -q "\"arena\": \"Arena$((arena + 1))\", .*\"coinsBefore\": 55" "arena$arena-a.json"
    "${game[@]}" --headless --replay "arena$arena.rep" --report "arena$arena-b.json" 2>/dev/null
    check "arena $arena: the replay gives the same report" cmp -s "arena$arena-a.json" "arena$arena-b.json"
done

# Damage: each gives one error line and a non-zero exit.
size=$(stat -c %s r.rep)
damaged() {  # damaged name file what-the-line-says
    "${game[@]}" --headless --replay "$2" --report c.json 2>"$1.err"; local status=$?
    check "$1: non-zero exit" [ $status -ne 0 ]
    check "$1: one error line" [ "$(errors "$1.err")" -eq 1 ]
    check "$1: the line says '$3'" grep -q "^error: .*$3" "$1.err"
}
cp r.rep flipped.rep
middle=$((size / 2))
byte=$(od -A n -t u1 -j $middle -N 1 r.rep | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of=flipped.rep bs=1 seek=$middle conv=notrunc status=none
damaged flipped flipped.rep 'record [0-9]* (second [0-9]*) is damaged'
head -c $((size / 2)) r.rep > cut.rep
damaged cut cut.rep 'record [0-9]* (second [0-9]*) is cut short'
cp r.rep newer.rep
printf '\002' | dd of=newer.rep bs=1 seek=8 conv=notrunc status=none
damaged newer newer.rep 'replay format version 2 is newer than this game reads (1)'
head -c 300 /dev/urandom > garbage.rep
damaged garbage garbage.rep 'not a replay file'
damaged missing no-such.rep 'cannot read the replay no-such.rep'
# Without its end record (as a crash leaves it) it plays to its last second, then says so.
head -c $((size - 77)) r.rep > crashed.rep  # the end record is 77 bytes
damaged crashed crashed.rep 'without its end record'

# A replay plays what was recorded: inputs of its own are refused.
for extra in --autoplay "--keys W@1" "--do StartGame@1" "--seed 3" "--record x.rep"; do
    out="$("${game[@]}" --headless --replay r.rep $extra 2>&1)"; status=$?
    check "--replay with $extra is refused" [ $status -ne 0 ]
    check "--replay with $extra: one line" one_line "$out"
done

# A keyboard match: keys scripted through the input layer, the game manager's operations too.
keys="Enter@2,D@4,Space@5,W@6,Space@8,A@9,Space@11"
"${game[@]}" --headless --seconds 16 --seed 9 --keys "$keys" --do LoseGame@15 --record k.rep --report ka.json --log ka.log 2>/dev/null
"${game[@]}" --headless --replay k.rep --report kb.json --log kb.log 2>/dev/null
check "keyboard replay exits 0" [ $? -eq 0 ]
check "keyboard replay gives the same report" cmp -s ka.json kb.json
check "keyboard replay logs the same lines" cmp -s ka.log kb.log

# One replay per match, each to be watched from its match's start.
"${game[@]}" --headless --autoplay --matches 2 --seed 4 --record-matches matches --report m.json 2>/dev/null
check "--record-matches writes the run and each match" \
    [ -s matches/seed4-run.rep ] && [ -s matches/seed4-match1.rep ] && [ -s matches/seed4-match2.rep ]
"${game[@]}" --headless --replay matches/seed4-run.rep --report mr.json 2>/dev/null
check "the run's replay gives its report" cmp -s m.json mr.json
"${game[@]}" --headless --replay matches/seed4-match1.rep --report m1.json 2>/dev/null
check "match 1's replay exits 0" [ $? -eq 0 ]
"${game[@]}" --headless --autoplay --matches 1 --seed 4 --report one.json 2>/dev/null
check "match 1's replay gives the report of a one-match run" cmp -s one.json m1.json

# A window run (SDL's offscreen driver here; Xvfb behaves the same) with scripted keys and
# the autopilot: its frame times and wall clock are recorded, and it replays headless.
window() { SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "${game[@]}" "$@"; }
window --seconds 9 --prefs w/p.db --autoplay --keys D@3,Space@4 --do LoseGame@8 --record w.rep --report wa.json 2>/dev/null
check "window run exits 0" [ $? -eq 0 ]
"${game[@]}" --headless --replay w.rep --report wb.json 2>wb.err
check "window run replays headless" [ $? -eq 0 ]
check "window run's replay gives the same report" cmp -s wa.json wb.json
check "window run's replay: no error" [ "$(errors wb.err)" -eq 0 ]
dump="$(python3 "$(dirname "$0")/../../tools/replay_dump.py" w.rep)"
check "window run's replay names its guessed density" grep -q -x "header dpi=guessed" <<< "$dump"
# Every window run keeps itself and the one before beside its store.
window --seconds 1 --prefs w/p.db 2>/dev/null
window --seconds 2 --prefs w/p.db --keys Enter@1 2>/dev/null
check "the window keeps last.rep and previous.rep" [ -s w/last.rep ] && [ -s w/previous.rep ]
"${game[@]}" --headless --replay last --prefs w/p.db 2>last.err
check "--replay last plays the last window run" [ $? -eq 0 ] && [ "$(errors last.err)" -eq 0 ]
check "the window's replays are the user's alone" [ "$(stat -c %a w/last.rep)" = 600 ]
# Watched in a window, a replay checks itself the same way, past the fingers' first strokes on
# the stick (which the recorded density sizes, not the window's).
window --replay r.rep --seconds 8 2>ww.err
check "watching a replay in a window exits 0" [ $? -eq 0 ] && [ "$(errors ww.err)" -eq 0 ]

finish
