#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and undefined-behaviour
# sanitizers on) and runs each for SECONDS (default 60), all at once, seeded from assets/ and
# the kept inputs of tests/fuzz/regressions/. Prints the runs per target; an input that
# crashes one is left in build-fuzz/fuzz-run/findings/<target>/ and the script fails: copy it into
# tests/fuzz/regressions/<target>/ once fixed, so the ordinary tests replay it.
# Usage: [SKIRMORA_FUZZ_BUILD=folder] tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps
seconds="${1:-60}"
jobs="${JOBS:-$(nproc)}"
targets="scene template animator navigation prefs replay"

# SKIRMORA_FUZZ_BUILD names a build folder already configured with clang and SKIRMORA_FUZZ=ON
# (tools/test.sh passes its sanitizer build); without it the targets get a folder of their own.
build="${SKIRMORA_FUZZ_BUILD:-}"
if [ -z "$build" ]; then
    build=build-fuzz
    # Line tables are all a crash report needs (file and line of each frame), and much cheaper
    # to build than full debug information.
    CC=clang CXX=clang++ cmake -S . -B "$build" -G "$(build_generator "$build")" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIRMORA_FUZZ=ON \
        -DSKIRMORA_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" >/dev/null
elif ! grep -q '^SKIRMORA_FUZZ:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "fuzz.sh: $build is not a build folder configured with SKIRMORA_FUZZ=ON" >&2
    exit 2
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$jobs" --target $(printf 'fuzz_%s ' $targets)

out="$build/fuzz-run"
rm -rf "$out"
mkdir -p "$out"
seed() {  # seed target files...: copies the files that exist into the target's seed folder
    local target="$1"; shift
    mkdir -p "$out/seeds/$target" "$out/corpus/$target" "$out/findings/$target"
    for f in "$@"; do [ -f "$f" ] && cp "$f" "$out/seeds/$target/$(echo "$f" | tr / _)"; done
    cp tests/fuzz/regressions/"$target"/* "$out/seeds/$target/" 2>/dev/null || true
}
seed scene assets/scenes/*.json
seed template $(find assets/templates -name '*.json')
seed animator $(find assets/animators -name '*.json')
seed navigation assets/navigation/*.json
seed prefs
seed replay
sqlite3 "$out/seeds/prefs/store.db" "PRAGMA journal_mode=DELETE; CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('WalletCoins', 20), ('BestScore', 1200), ('CurrentLevelKey', 3);" >/dev/null

export SKIRMORA_ASSETS="$PWD/assets"
pids=""
for t in $targets; do
    # Seeds larger than -max_len are read cut short; small inputs keep the runs fast.
    "$build/tests/fuzz/fuzz_$t" "$out/corpus/$t" "$out/seeds/$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/findings/$t/" \
        >"$out/$t.log" 2>&1 &
    pids="$pids $!"
done
status=0
for p in $pids; do wait "$p" || status=1; done

printf '%-12s %12s %8s\n' target runs findings
for t in $targets; do
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo 0)"
    findings="$(find "$out/findings/$t" -type f | wc -l)"
    printf '%-12s %12s %8s\n' "$t" "${runs:-0}" "$findings"
    [ "$findings" -eq 0 ] || status=1
done
if [ "$status" -ne 0 ]; then
    echo "fuzzing found crashes: see $out/<target>.log and $out/findings/" >&2
fi
exit "$status"
