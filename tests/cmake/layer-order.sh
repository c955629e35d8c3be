#!/usr/bin/env bash
# The include-order check: the real tree passes, and each upward include planted in a copy
# of it fails the check with a line naming the file and what it includes.
#   layer-order.sh <cmake> <source tree> <orders as the build passes them>
set -u
cmake=$1 root=$2 orders=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/layer-order.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check <tree> -> exit status of the check, its output in $work/out
    "$cmake" -DROOT="$1" "-DORDERS=$orders" -P "$root/cmake/CheckLayers.cmake" >"$work/out" 2>&1
}

if ! check "$root"; then
    echo "FAIL: the source tree itself does not pass:"; cat "$work/out"; failures=$((failures + 1))
fi

# file | line planted into it | expected: pass, or the text the failure must show
cases=(
    "game/core/Health.h|#include \"game/ui/HealthBar.h\"|game/core/Health.h: includes game/ui/HealthBar.h: game/core/ may not include from game/ui/"
    "game/combat/Weapon.cpp|#include \"game/gameplay/Character.h\"|game/combat/Weapon.cpp: includes game/gameplay/Character.h"
    "game/core/Health.cpp|#include \"game/GameTypes.h\"|game/core/ may not include from the layer's root"
    "kit/core/GameManager.cpp|#include \"kit/shop/ShopsManager.h\"|kit/core/ may not include from kit/shop/"
    "engine/core/Log.cpp|#include \"kit/core/GameManager.h\"|engine/ may not include from kit/"
    "kit/ui/Menu.cpp|  #  include \"game/core/Health.h\"|kit/ may not include from game/"
    "game/match/LevelManager.cpp|#include \"game/statemachine/State.h\"|pass"
    "app/GameRun.cpp|#include \"game/match/LevelManager.h\"|pass"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$entry"
    rm -rf "$work/tree" && mkdir -p "$work/tree"
    cp -r "$root/engine" "$root/kit" "$root/game" "$root/app" "$work/tree/"
    printf '%s\n' "$line" >>"$work/tree/$file"
    if check "$work/tree"; then status=pass; else status=fail; fi
    if [[ $expected == pass ]]; then
        [[ $status == pass ]] || { echo "FAIL: $file with '$line' was refused:"; cat "$work/out"; failures=$((failures + 1)); }
    elif [[ $status == pass ]]; then
        echo "FAIL: $file with '$line' passed the check"; failures=$((failures + 1))
    elif ! grep -qF "$expected" "$work/out"; then
        echo "FAIL: $file with '$line': expected \"$expected\" in:"; cat "$work/out"; failures=$((failures + 1))
    fi
done

[[ $failures == 0 ]] && echo "layer order check: ${#cases[@]} cases passed"
exit $((failures > 0))
