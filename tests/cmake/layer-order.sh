#!/usr/bin/env bash
# The include-order and library check: the real tree and the build's links pass, and each
# upward include, library include or library link planted in a copy fails the check with a
# line naming the file (or folder and target) and what it includes (or links).
#   layer-order.sh <cmake> <source tree> <orders as the build passes them> <the build's links file>
set -u
cmake=$1 root=$2 orders=$3 links=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/layer-order.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check <tree> [<links file>] -> exit status of the check, its output in $work/out
    "$cmake" -DROOT="$1" "-DORDERS=$orders" -DLINKS="${2:-$links}" -P "$root/cmake/CheckLayers.cmake" >"$work/out" 2>&1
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
    "engine/core/Log.cpp|#include <SDL.h>|engine/core/Log.cpp: includes <SDL.h>: SDL is used only in engine/platform/"
    "game/combat/Weapon.cpp|#include <btBulletDynamicsCommon.h>|game/combat/Weapon.cpp: includes <btBulletDynamicsCommon.h>: Bullet is used only in engine/physics/"
    "game/gameplay/Character.cpp|#include <BulletCollision/CollisionDispatch/btGhostObject.h>|Bullet is used only in engine/physics/"
    "kit/core/GameManager.cpp|#include <DetourNavMeshQuery.h>|Detour/Recast is used only in engine/navigation/"
    "engine/physics/Collider.cpp|#include <AL/al.h>|OpenAL is used only in engine/audio/"
    "engine/ui/Canvas.cpp|#include <GLES3/gl3.h>|GL is used only in engine/render/"
    "app/ReplayFile.cpp|#include <sqlite3.h>|SQLite is used only in the store"
    "tests/game/core/HealthTest.cpp|#include <SDL.h>|tests/game/core/HealthTest.cpp: includes <SDL.h>"
    "bench/render/RenderBench.cpp|#include <GLES3/gl3.h>|GL is used only in engine/render/"
    "engine/physics/Collider.cpp|#include <btBulletCollisionCommon.h>|pass"
    "engine/platform/Input.cpp|#include <SDL.h>|pass"
)
# One copy of the sources; each case plants its line and takes it out again.
mkdir -p "$work/tree"
cp -r "$root/engine" "$root/kit" "$root/game" "$root/app" "$root/tests" "$root/bench" "$work/tree/"
for entry in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$entry"
    cp "$work/tree/$file" "$work/kept"
    printf '%s\n' "$line" >>"$work/tree/$file"
    if check "$work/tree"; then status=pass; else status=fail; fi
    cp "$work/kept" "$work/tree/$file"
    if [[ $expected == pass ]]; then
        [[ $status == pass ]] || { echo "FAIL: $file with '$line' was refused:"; cat "$work/out"; failures=$((failures + 1)); }
    elif [[ $status == pass ]]; then
        echo "FAIL: $file with '$line' passed the check"; failures=$((failures + 1))
    elif ! grep -qF "$expected" "$work/out"; then
        echo "FAIL: $file with '$line': expected \"$expected\" in:"; cat "$work/out"; failures=$((failures + 1))
    fi
done

# folder|target|item planted into the build's links: the text the failure must show
link_cases=(
    "engine/core|engine_core|SDL2::SDL2|engine/core: engine_core links SDL2::SDL2: SDL is used only in engine/platform/"
    "game/combat|game_combat|PkgConfig::PC_BULLET|game/combat: game_combat links PkgConfig::PC_BULLET: Bullet is used only in engine/physics/"
    "kit/core|kit_core|\$<LINK_ONLY:OpenAL::OpenAL>|OpenAL is used only in engine/audio/"
    "engine/ui|engine_ui|/usr/lib/x86_64-linux-gnu/libGLESv2.so|GL is used only in engine/render/"
    "app|skirmora_app|/usr/lib/libDetour.so|Detour/Recast is used only in engine/navigation/"
)
for entry in "${link_cases[@]}"; do
    IFS='|' read -r folder target item expected <<<"$entry"
    { cat "$links"; printf '%s|%s|%s\n' "$folder" "$target" "$item"; } >"$work/links"
    if check "$root" "$work/links"; then
        echo "FAIL: $target linking $item passed the check"; failures=$((failures + 1))
    elif ! grep -qF "$expected" "$work/out"; then
        echo "FAIL: $target linking $item: expected \"$expected\" in:"; cat "$work/out"; failures=$((failures + 1))
    fi
done
grep -q '^engine/platform|engine_platform|.*SDL2' "$links" ||
    { echo "FAIL: $links does not list engine_platform's SDL link: the links are not read"; failures=$((failures + 1)); }

[[ $failures == 0 ]] && echo "layer order check: $((${#cases[@]} + ${#link_cases[@]})) cases passed"
exit $((failures > 0))
