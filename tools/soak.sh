#!/usr/bin/env bash
# Plays autopiloted matches headless under the sanitizer build for SECONDS of wall time
# (default 600), sampling the game's resident memory (RSS) every INTERVAL seconds (default
# 10), then stops it with SIGTERM (a normal quit: leaks are reported then) and prints the
# figures. Usage: tools/soak.sh [SECONDS] [MATCHES] [INTERVAL]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
matches="${2:-1000000}"
interval="${3:-10}"
game="build-sanitize/app/skirmora"
if [ ! -x "$game" ]; then
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSKIRMORA_SANITIZE=ON -DSKIRMORA_BENCH=OFF >/dev/null
    cmake --build build-sanitize -j"${JOBS:-$(nproc)}" --target skirmora
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:${LSAN_OPTIONS:-}"

"$game" --headless --autoplay --matches "$matches" --seconds 604800 --prefs "$work/prefs.db" \
    --log "$work/soak.log" --report "$work/report.json" 2>"$work/stderr.log" &
pid=$!
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0; }
elapsed=0
samples=""
while [ "$elapsed" -lt "$seconds" ] && kill -0 "$pid" 2>/dev/null; do
    step=$(( seconds - elapsed < interval ? seconds - elapsed : interval ))
    sleep "$step"
    elapsed=$((elapsed + step))
    samples="$samples $(rss)"
done
first="$(echo "$samples" | awk '{print $1}')"
last="$(echo "$samples" | awk '{print $NF}')"
peak="$(echo "$samples" | tr ' ' '\n' | sort -n | tail -1)"
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    status=0; wait "$pid" || status=$?
else
    status=0; wait "$pid" || status=$?
    echo "the game ended by itself after about ${elapsed} s (status $status)"
fi
matchesPlayed="$(jq -r '.summary.matches' "$work/report.json" 2>/dev/null || echo '?')"
winRate="$(jq -r '.summary.winRate' "$work/report.json" 2>/dev/null || echo '?')"
echo "soak: ${elapsed} s wall time, exit status $status"
echo "RSS (KiB): first sample ${first:-?}, last ${last:-?}, peak ${peak:-?}; samples every ${interval} s:${samples}"
echo "matches finished: $matchesPlayed (win rate $winRate)"
if grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/stderr.log"; then
    echo "sanitizer reports:"; grep -A20 "ERROR: \|runtime error:" "$work/stderr.log" | head -60
    exit 1
fi
[ "$status" -eq 0 ]
