#!/usr/bin/env bash
# The Android package's checks (a ctest test): builds the APK without native libraries
# (tools/android/build.sh, as on a machine without an NDK) and checks that it verifies,
# that aapt reads from it what the manifest promises, that it holds every file under
# assets/ and SDL's activity in its dex; then compiles the game's Android code paths for
# aarch64 with a stand-in for the NDK's compiler. Exits 77 (skipped) when the tools are not
# installed (install_android_deps in tools/deps.sh installs them).
# Usage: tools/android/check.sh OUT
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/deps.sh
out="$(realpath -m "${1:?usage: check.sh OUT}")"
failures=0
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Never the NDK build here, even where one is set up: that is build.sh's own job.
status=0
env -u ANDROID_NDK bash tools/android/build.sh --no-install "$out" >"$out.log" 2>&1 || status=$?
if [ "$status" = 77 ]; then
    echo "skipped: $(tail -n1 "$out.log")"
    exit 77
fi
if [ "$status" != 0 ]; then
    cat "$out.log"
    echo "FAIL: tools/android/build.sh exited with $status"
    exit 1
fi
tail -n1 "$out.log"
apk="$out/skirmora-nolibs.apk"
grep -q "need an NDK" "$out.log" || bad "build.sh did not say that the native libraries need an NDK"

apksigner verify "$apk" || bad "apksigner does not verify $apk"

badging="$(aapt dump badging "$apk")"
for want in \
    "package: name='org.skirmora.game'" \
    "sdkVersion:'24'" \
    "uses-permission: name='android.permission.VIBRATE'" \
    "application-label:'Skirmora'" \
    "application-isGame" \
    "launchable-activity: name='org.libsdl.app.SDLActivity'" \
    "uses-gl-es: '0x30000'" \
    "uses-feature: name='android.hardware.touchscreen'" \
    "uses-feature-not-required: name='android.hardware.screen.landscape'" \
    "uses-feature-not-required: name='android.hardware.screen.portrait'" \
    "densities: '160' '240' '320' '480' '640'"; do
    grep -qF -- "$want" <<<"$badging" || bad "aapt dump badging lacks: $want"
done
# No icon density is missing (aapt lists one line per density it found).
[ "$(grep -c "^application-icon-" <<<"$badging")" = 5 ] || bad "not one icon for each of the five densities"
grep -q "native-code" <<<"$badging" && bad "a package without native libraries lists native code"
# The activity turns with the phone, either way round: fullUser (13) in the compiled manifest.
aapt dump xmltree "$apk" AndroidManifest.xml | grep -q "android:screenOrientation(0x0101001e)=(type 0x10)0xd" ||
    bad "the activity's screenOrientation is not fullUser"

# Every file under assets/ (its README aside) is in the package at the same path, and nothing else.
listed="$(aapt list "$apk")"
diff <(cd assets && find . -type f ! -path ./README.md | sed 's|^\./|assets/|' | sort) \
    <(grep '^assets/' <<<"$listed" | sort) || bad "the package's assets/ differ from the folder assets/ (above: < only in the folder, > only in the package)"
grep -qx classes.dex <<<"$listed" || bad "no classes.dex in the package"

dex="$(dexdump "$apk" 2>&1)"
for cls in SDLActivity SDLSurface SDLAudioManager SDLControllerManager HIDDeviceManager; do
    grep -qF "Class descriptor  : 'Lorg/libsdl/app/$cls;'" <<<"$dex" || bad "the dex lacks org.libsdl.app.$cls"
done
grep -q "name *: 'nativeRunMain'" <<<"$dex" || bad "SDLActivity's native entry (nativeRunMain) is not in the dex"

# --- The game's Android code paths, compiled for aarch64 ----------------------------------
# STAND-IN for the NDK's compiler: Debian's clang targets aarch64-linux-android24 (defining
# __ANDROID__ and __ANDROID_API__ as the NDK's clang does), with Debian's aarch64 glibc and
# libstdc++ headers in place of bionic's and libc++'s, and SDL's own headers from Debian's
# SDL2 source package (SDL_config_android.h). It proves the code compiles against SDL's
# Android configuration; only an NDK machine links and runs it.
sdl="$SKIRMORA_ANDROID_TOOLS/sdl2/include"
cross="$SKIRMORA_ANDROID_TOOLS/aarch64/usr/aarch64-linux-gnu/include"
if ! command -v clang++ >/dev/null || [ ! -d "$cross/c++/12" ] || [ ! -f "$sdl/SDL_config_android.h" ]; then
    bad "no stand-in compiler (clang++, $cross/c++/12, $sdl): run install_android_deps"
else
    resource="$(clang++ -print-resource-dir)"
    flags=(--target=aarch64-linux-android24 -std=c++20 -O1 -fPIC -Wall -Wextra -Werror
        -nostdinc -nostdinc++ -isystem "$resource/include" -isystem "$cross/c++/12"
        -isystem "$cross/c++/12/aarch64-linux-gnu" -isystem "$cross" -I "$sdl" -I . -idirafter /usr/include)
    objects="$out/android-paths"
    mkdir -p "$objects"
    # The entry SDL's activity calls, the app lifecycle and back button (window), the
    # vibrator, the data read through SDL_RWops from the APK's assets, and the models
    # loaded from those bytes.
    for src in app/Main.cpp engine/platform/Window.cpp engine/platform/Haptics.cpp engine/platform/PlatformFiles.cpp \
        engine/render/Model.cpp; do
        obj="$objects/$(basename "$src" .cpp).o"
        clang++ "${flags[@]}" -c "$src" -o "$obj" || { bad "$src does not compile for aarch64 Android"; continue; }
        grep -q "ARM aarch64" <<<"$(file "$obj")" || bad "$obj is not aarch64 code"
    done
    symbols() { nm "$objects/$1.o" 2>/dev/null || true; }
    grep -q " T SDL_main$" <<<"$(symbols Main)" || bad "Main.cpp does not define SDL_main for Android"
    grep -q " T main$" <<<"$(symbols Main)" && bad "Main.cpp still defines main on Android"
    grep -q " U SDL_RWFromFile$" <<<"$(symbols PlatformFiles)" || bad "PlatformFiles.cpp does not read through SDL_RWFromFile"
    grep -q " U SDL_PollEvent$" <<<"$(symbols Window)" || bad "Window.cpp does not take SDL's events (the app's lifecycle)"
    grep -q " U _ZN6Engine5Files4Read" <<<"$(symbols Model)" || bad "Model.cpp does not read its file through Engine::Files"
fi

if [ "$failures" != 0 ]; then
    echo "$failures Android package check(s) failed"
    exit 1
fi
echo "Android package checks passed: $apk (no native libraries); Android code paths compiled for aarch64 (stand-in compiler)"
