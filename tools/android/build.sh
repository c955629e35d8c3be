#!/usr/bin/env bash
# Builds the Android package (arm64-v8a) into OUT (default build-android).
#
# With ANDROID_NDK set (an NDK folder, r25 or later): cross-compiles SDL2, OpenAL Soft,
# Bullet, Recast/Detour and SQLite from Debian 12's source packages and the game with the
# NDK's CMake toolchain, then packs OUT/skirmora.apk with its native libraries, aligns and
# signs it with a throwaway debug key.
# Without it: every other step (SDL's Java glue compiled and dexed, resources, manifest,
# assets, alignment, signature) into OUT/skirmora-nolibs.apk, which has no native code and
# cannot run; it is verified, and one line says what it lacks.
#
# Usage: tools/android/build.sh [--no-install] [OUT]
#   --no-install  do not install missing tools; exit 77 naming them instead (for the tests)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/deps.sh

install=1
if [ "${1:-}" = "--no-install" ]; then install=0; shift; fi
out="$(realpath -m "${1:-build-android}")"
abi=arm64-v8a
api=24
mkdir -p "$out"

fail() { echo "android build: $*" >&2; exit 1; }

tools="$SKIRMORA_ANDROID_TOOLS"
tools_missing() {
    local t
    for t in aapt zipalign apksigner dexdump javac java keytool; do command -v "$t" >/dev/null || echo "$t"; done
    [ -s "$tools/android.jar" ] || echo "android.jar"
    [ -s "$tools/dx.jar" ] || echo "dx.jar"
}
if [ -n "$(tools_missing)" ]; then
    if [ "$install" = 0 ]; then
        echo "android tools missing: $(tools_missing | tr '\n' ' ')(install_android_deps in tools/deps.sh brings them)"
        exit 77
    fi
    install_android_deps || fail "cannot install the Android tools ($SKIRMORA_ANDROID_PACKAGES; android.jar, dx.jar)"
    [ -z "$(tools_missing)" ] || fail "still missing: $(tools_missing | tr '\n' ' ')"
fi

# --- Native libraries (NDK only) ---------------------------------------------------------
libs="$out/lib"
rm -rf "$libs"
if [ -n "${ANDROID_NDK:-}" ]; then
    [ -f "$ANDROID_NDK/build/cmake/android.toolchain.cmake" ] || fail "ANDROID_NDK=$ANDROID_NDK holds no build/cmake/android.toolchain.cmake"
    [ -f tools/android/native.sh ] || fail "the NDK build (tools/android/native.sh) is not written yet"
    bash tools/android/native.sh "$ANDROID_NDK" "$out/native" "$abi" "$api"
    mkdir -p "$libs/$abi"
    cp "$out/native/stage/"*.so "$libs/$abi/"
fi

# --- Java: SDL's activity and helpers, compiled against API 23 plus later declarations ---
java_out="$out/java"
rm -rf "$java_out"
mkdir -p "$java_out/classes" "$java_out/dex"
java --add-exports java.base/jdk.internal.org.objectweb.asm=ALL-UNNAMED tools/android/ApiOverlay.java \
    "$tools/android.jar" "$java_out/android-compile.jar" android/api-overlay.txt
javac --release 8 -nowarn -XDsuppressNotes -encoding UTF-8 -cp "$java_out/android-compile.jar" \
    -d "$java_out/classes" android/sdl/org/libsdl/app/*.java
java -Xmx512m -cp "$tools/dx.jar" com.android.dx.command.Main --dex --min-sdk-version="$api" \
    --output="$java_out/dex/classes.dex" "$java_out/classes"

# --- Assets: the game's data folder as it is, without its README -------------------------
assets="$out/assets"
rm -rf "$assets"
mkdir -p "$assets"
cp -R assets/. "$assets/"
rm -f "$assets/README.md"

# --- Pack, align, sign, verify ---------------------------------------------------------------
if [ -n "${ANDROID_NDK:-}" ]; then name=skirmora; else name=skirmora-nolibs; fi
unsigned="$out/$name-unsigned.apk"
aligned="$out/$name-aligned.apk"
apk="$out/$name.apk"
rm -f "$unsigned" "$aligned" "$apk" "$out"/skirmora*.apk
# Every asset file goes in, even those aapt would skip by name; fonts and data compressed.
aapt package -f -M android/AndroidManifest.xml -S android/res -A "$assets" -I "$tools/android.jar" \
    --ignore-assets '!.git' -F "$unsigned"
(cd "$java_out/dex" && aapt add "$unsigned" classes.dex)
if [ -d "$libs" ]; then
    mapfile -t sos < <(cd "$out" && find lib -name '*.so' | sort)
    # Compressed: the installer unpacks them (extractNativeLibs is on by default).
    (cd "$out" && aapt add "$unsigned" "${sos[@]}")
fi
zipalign -f -p 4 "$unsigned" "$aligned"

# A debug key made for this build only: its password lives in this process's environment.
keystore="$out/debug.keystore"
rm -f "$keystore"
SKIRMORA_KEY_PASS="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export SKIRMORA_KEY_PASS
keytool -genkeypair -keystore "$keystore" -storepass:env SKIRMORA_KEY_PASS -keypass:env SKIRMORA_KEY_PASS \
    -alias debug -keyalg RSA -keysize 2048 -validity 365 -dname "CN=Skirmora debug" >/dev/null 2>&1 ||
    fail "keytool could not make the debug key"
apksigner sign --ks "$keystore" --ks-pass env:SKIRMORA_KEY_PASS --key-pass env:SKIRMORA_KEY_PASS \
    --ks-key-alias debug --v4-signing-enabled false --out "$apk" "$aligned"
rm -f "$keystore" "$unsigned" "$aligned"
unset SKIRMORA_KEY_PASS
apksigner verify "$apk" || fail "apksigner does not verify $apk"
zipalign -c -p 4 "$apk" || fail "$apk is not aligned"

if [ -n "${ANDROID_NDK:-}" ]; then
    echo "android build: $apk (arm64-v8a, signed with a throwaway debug key): install with adb install -r $apk"
else
    echo "android build: the native libraries (libSDL2.so, libopenal.so, libmain.so) need an NDK: run again with ANDROID_NDK set; $apk has none and cannot run"
fi
