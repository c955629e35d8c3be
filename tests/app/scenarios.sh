#!/usr/bin/env bash
# Runs the game headless as a player or a script would, and checks what it leaves behind.
# Usage: scenarios.sh path/to/skirmora
set -uo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check "what" command...
    local what="$1"; shift
    if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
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
"$game" --headless --seconds 6 --prefs "$P" --log "$L" --do StartGame@1,Pause@2,ContinuePause@3,WinGame@4
check "scripted run exits 0" [ $? -eq 0 ]
check "actions logged in order" in_order "$L" "ACTION (Start Game)" "ACTION (Pause)" "ACTION (Continue Pause)" \
    "ACTION (End Game)" "ACTION (Win Game)"
check "level advanced to 2" [ "$(pref "$P" CurrentLevelKey)" = 2 ]
check "continues level 2" [ "$(pref "$P" CurrentLevelContinuesKey)" = 2 ]
check "next arena index 1" [ "$(pref "$P" CurrentMapNameKey)" = 1 ]
check "coins saved" [ "$(pref "$P" WalletCoins)" = 20 ]

"$game" --headless --seconds 6 --prefs "$P" --log "$work/run2.log" --do StartGame@1,Pause@2,ContinuePause@3,WinGame@4
check "second run exits 0" [ $? -eq 0 ]
check "second win leaves level 3" [ "$(pref "$P" CurrentLevelKey)" = 3 ]

# Headless runs are deterministic: the same inputs log the same lines.
"$game" --headless --seconds 3 --seed 7 --prefs "$work/d1.db" --log "$work/d1.log" --do StartGame@1 >/dev/null 2>&1
"$game" --headless --seconds 3 --seed 7 --prefs "$work/d2.db" --log "$work/d2.log" --do StartGame@1 >/dev/null 2>&1
check "identical runs log identically" cmp -s "$work/d1.log" "$work/d2.log"

# A garbage preference file is moved aside with a warning, and the run still succeeds.
G="$work/garbage.db"
head -c 4096 /dev/urandom > "$G"
"$game" --headless --seconds 2 --prefs "$G" --log "$work/garbage.log" 2>/dev/null
check "run on a garbage store exits 0" [ $? -eq 0 ]
check "garbage store moved aside" bash -c "ls '$G'.corrupt-* >/dev/null 2>&1"
check "warning names both paths" grep -q "warning: preference store $G .*moved it to $G.corrupt-" "$work/garbage.log"
check "fresh store works" [ "$(sqlite3 "$G" 'SELECT count(*) FROM prefs')" -ge 0 ]

# Bad input stops with one line and a non-zero status.
for args in "--bogus" "--seconds" "--seconds abc" "--do Jump@1" "--do StartGame" "--seed -4"; do
    # shellcheck disable=SC2086
    out="$("$game" --headless $args 2>&1)"; status=$?
    check "'$args' exits non-zero" [ $status -ne 0 ]
    check "'$args' explains in one line" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
done
mkdir -p "$work/ro"; touch "$work/ro/file"
out="$("$game" --headless --seconds 1 --prefs "$work/ro/file/prefs.db" 2>&1)"; status=$?
check "unusable store location stops the start" [ $status -ne 0 ]
check "unusable store location explained in one line" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
