#!/usr/bin/env bash
# The balance of weapons, skills and shop: plays MATCHES autopiloted matches (default 50) on
# each of SEEDS seeds (default 5, seeds 1..SEEDS) for each skill (novice, median, expert),
# headless and in parallel, then writes docs/balance.md (tables by skill) and
# docs/balance.png (round win rate per weapon with its 95 % interval, round lengths per
# weapon, coins earned against the price of the whole shop).
#   tools/balance.sh [MATCHES] [SEEDS]
# The reports stay in build/balance/. Builds the game first when build/ has none.
set -euo pipefail
cd "$(dirname "$0")/.."
matches="${1:-50}"
seeds="${2:-5}"
for n in "$matches" "$seeds"; do
    if ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: tools/balance.sh [MATCHES] [SEEDS] (positive whole numbers)" >&2
        exit 2
    fi
done
source tools/deps.sh
install_deps

game=build/app/skirmora
if [ ! -x "$game" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j"$(nproc)" --target skirmora
fi

out=build/balance
rm -rf "$out"
mkdir -p "$out"
runs=()
for skill in novice median expert; do
    for seed in $(seq 1 "$seeds"); do runs+=("$skill $seed"); done
done
# Each run: a fresh store, a match limit and a generous time limit (ten minutes a match).
export GAME="$game" MATCHES="$matches" OUT="$out"
printf '%s\n' "${runs[@]}" | xargs -P "$(nproc)" -n 2 bash -c '
    "$GAME" --headless --autoplay --autoplay-skill "$0" --seed "$1" --matches "$MATCHES" \
        --seconds "$(( MATCHES * 600 < 604800 ? MATCHES * 600 : 604800 ))" --prefs "$OUT/$0-$1.db" --report "$OUT/$0-$1.json" >"$OUT/$0-$1.log" 2>&1 ||
        { echo "balance: the $0 run on seed $1 failed (see $OUT/$0-$1.log)" >&2; exit 255; }'
/usr/bin/python3 tools/balance.py "$out" assets docs "$matches" "$seeds"
echo "wrote docs/balance.md and docs/balance.png"
