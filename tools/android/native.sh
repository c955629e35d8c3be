#!/usr/bin/env bash
# The native half of the Android package, for tools/android/build.sh on a machine with an
# NDK: cross-compiles SDL2, OpenAL Soft, Bullet, Recast/Detour and SQLite from Debian 12's
# source packages, and then the game, with the NDK's CMake toolchain, into WORK; the shared
# libraries the APK needs end in WORK/stage (libSDL2.so, libopenal.so, libmain.so and the
# NDK's libc++_shared.so). Header-only libraries (GLM, nlohmann-json, tweeny, stb) come from
# the host's Debian packages, as for the desktop build.
# Usage: tools/android/native.sh NDK WORK ABI API
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$PWD"
source tools/deps.sh
ndk="$(realpath "$1")" work="$(realpath -m "$2")" abi="$3" api="$4"
jobs="${SKIRMORA_JOBS:-$(nproc)}"
fail() { echo "android native build: $*" >&2; exit 1; }

toolchain="$ndk/build/cmake/android.toolchain.cmake"
llvm="$ndk/toolchains/llvm/prebuilt/linux-x86_64"
[ -f "$toolchain" ] || fail "no $toolchain"
[ -d "$llvm" ] || fail "no $llvm"
case "$abi" in
    arm64-v8a) triple=aarch64-linux-android ;;
    x86_64) triple=x86_64-linux-android ;;
    *) fail "ABI $abi: only arm64-v8a and x86_64 are set up" ;;
esac
for t in cmake make pkg-config tclsh; do command -v "$t" >/dev/null || fail "$t is needed on the host (apt-get install cmake make pkg-config tcl)"; done

src="$work/src" prefix="$work/prefix" stage="$work/stage"
mkdir -p "$src" "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/lib/cmake" "$stage"

# Everything is found in the prefix only; pkg-config reads the prefix's files only.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" PKG_CONFIG_SYSROOT_DIR=""
common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DANDROID_ABI="$abi" -DANDROID_PLATFORM="android-$api"
    -DANDROID_STL=c++_shared -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")

# build NAME SOURCE-FOLDER [CMAKE ARGUMENTS...]: configure, build and install into the prefix.
build() {
    local name="$1" dir="$2"
    shift 2
    if [ -f "$work/$name.done" ]; then return 0; fi
    echo "== $name"
    cmake -S "$dir" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log"; fail "$name: cmake configure failed (log: $work/$name.log)"; }
    cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log"; fail "$name: build failed (log: $work/$name.log)"; }
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || fail "$name: install failed"
    touch "$work/$name.done"
}

for pkg in libsdl2 openal-soft bullet recastnavigation sqlite3; do
    [ -d "$src/$pkg" ] || fetch_debian_source "$src" "$pkg" || fail "cannot fetch Debian's source package $pkg"
done

build sdl2 "$src/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
build openal "$src/openal-soft" -DLIBTYPE=SHARED -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
    -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_BACKEND_OPENSL=ON -DALSOFT_REQUIRE_OPENSL=ON -DALSOFT_INSTALL_CONFIG=OFF \
    -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF
build bullet "$src/bullet" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
build recast "$src/recastnavigation" -DBUILD_SHARED_LIBS=OFF -DRECASTNAVIGATION_DEMO=OFF \
    -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF

cc=("$llvm/bin/clang" --target="$triple$api" -fPIC -O2)
if [ ! -f "$work/sqlite.done" ]; then
    echo "== sqlite"
    # The amalgamation is generated on the host (Tcl), then compiled for the phone.
    (cd "$src/sqlite3" && { [ -f sqlite3.c ] || { ./configure >/dev/null && make sqlite3.c >/dev/null; }; }) ||
        fail "sqlite: cannot make the amalgamation sqlite3.c"
    "${cc[@]}" -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$src/sqlite3/sqlite3.c" -o "$work/sqlite3.o"
    rm -f "$prefix/lib/libsqlite3.a"
    "$llvm/bin/llvm-ar" rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
    cp "$src/sqlite3/sqlite3.h" "$src/sqlite3/sqlite3ext.h" "$prefix/include/"
    touch "$work/sqlite.done"
fi

# Header-only libraries from the host's Debian packages, with the package files the game's
# CMake looks for; stb's implementations compiled once, as Debian's libstb does.
for h in glm nlohmann tweeny stb; do
    [ -d "/usr/include/$h" ] || fail "/usr/include/$h is missing (install_deps in tools/deps.sh)"
    rm -rf "${prefix:?}/include/$h"
    cp -R "/usr/include/$h" "$prefix/include/"
done
for pkg in glm nlohmann_json; do
    mkdir -p "$prefix/lib/cmake/$pkg"
    if [ "$pkg" = glm ]; then target="glm::glm"; else target="nlohmann_json::nlohmann_json"; fi
    cat >"$prefix/lib/cmake/$pkg/${pkg}Config.cmake" <<EOF
# Header-only, copied from the host's Debian package.
if(NOT TARGET $target)
  add_library($target INTERFACE IMPORTED)
  set_target_properties($target PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
endif()
set(${pkg}_FOUND TRUE)
EOF
done
printf '#define STB_TRUETYPE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#define STB_IMAGE_IMPLEMENTATION\n#include <stb_truetype.h>\n#include <stb_image_write.h>\n#include <stb_image.h>\n' >"$work/stb.c"
"${cc[@]}" -I"$prefix/include/stb" -c "$work/stb.c" -o "$work/stb.o"
rm -f "$prefix/lib/libstb.a"
"$llvm/bin/llvm-ar" rcs "$prefix/lib/libstb.a" "$work/stb.o"
cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
Name: stb
Description: stb headers (Debian's), implementations compiled for Android
Version: 0.0
Libs: -L$prefix/lib -lstb
Cflags: -I$prefix/include/stb
EOF

# The glTF models' loader (Debian's libtinygltf-dev header), where the game uses it: its
# implementation compiled once, with stb's image functions from libstb above.
if [ -f /usr/include/tiny_gltf.h ]; then
    cp /usr/include/tiny_gltf.h "$prefix/include/"
    printf '#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n' >"$work/tinygltf.cpp"
    "$llvm/bin/clang++" --target="$triple$api" -fPIC -O2 -std=c++17 -I"$prefix/include" -I"$prefix/include/stb" \
        -c "$work/tinygltf.cpp" -o "$work/tinygltf.o"
    rm -f "$prefix/lib/libtinygltf.a"
    "$llvm/bin/llvm-ar" rcs "$prefix/lib/libtinygltf.a" "$work/tinygltf.o"
    cat >"$prefix/lib/pkgconfig/tinygltf.pc" <<EOF
Name: TinyGLTF
Description: TinyGLTF (Debian's header), compiled for Android
Version: 2.7.0
Libs: -L$prefix/lib -ltinygltf
Cflags: -I$prefix/include
EOF
fi

# The game: libmain.so, which SDL's activity loads and whose SDL_main it calls.
echo "== game"
OPENALDIR="$prefix" cmake -S "$repo" -B "$work/build-game" "${common[@]}" -DSKIRMORA_TESTS=OFF -DSKIRMORA_BENCH=OFF \
    >"$work/game.log" 2>&1 || { tail -n 30 "$work/game.log"; fail "game: cmake configure failed"; }
cmake --build "$work/build-game" --target skirmora -j"$jobs" >>"$work/game.log" 2>&1 ||
    { tail -n 30 "$work/game.log"; fail "game: build failed (log: $work/game.log)"; }

rm -f "$stage"/*.so
cp "$prefix/lib/libSDL2.so" "$prefix/lib/libopenal.so" "$stage/"
cp "$work/build-game/app/libmain.so" "$stage/"
cp "$llvm/sysroot/usr/lib/$triple/libc++_shared.so" "$stage/"
for so in "$stage"/*.so; do "$llvm/bin/llvm-strip" --strip-unneeded "$so"; done
# Every library the game needs is in the package or on every phone.
for so in "$stage"/*.so; do
    for need in $("$llvm/bin/llvm-readelf" -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        case "$need" in
            libc.so | libm.so | libdl.so | liblog.so | libandroid.so | libGLESv1_CM.so | libGLESv2.so | libGLESv3.so | libEGL.so | libOpenSLES.so | libaaudio.so) ;;
            *) [ -f "$stage/$need" ] || fail "$(basename "$so") needs $need, which is not in the package" ;;
        esac
    done
done
ls -l "$stage"
