# Debian 12 packages the game, its tests, fuzz targets and benchmarks build against. Sourced by play.sh and test.sh.
SKIRMORA_PACKAGES="g++ cmake make ninja-build lld pkg-config libglm-dev libsdl2-dev libopenal-dev libbullet-dev librecast-dev \
libtweeny-dev nlohmann-json3-dev libstb-dev libtinygltf-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev \
libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth sqlite3 jq util-linux clang libclang-rt-dev \
python3-matplotlib"

# The CMake generator for build folder $1: Ninja for a new folder (it compiles a library's
# sources while the libraries it links are still being made; Make waits for them), else the
# one the folder was made with.
build_generator() {
    local cache="$1/CMakeCache.txt"
    if [ -f "$cache" ]; then sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache"; else echo Ninja; fi
}

install_deps() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    # Installed when some instance of each is ("dpkg -s" refuses a name installed for two
    # architectures, as a cross build's packages leave it).
    local missing="" p
    for p in $SKIRMORA_PACKAGES; do
        dpkg-query -W -f='${db:Status-Abbrev}\n' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
    done
    if [ -z "$missing" ]; then return 0; fi
    # Where apt's sandbox user cannot open what it needs (/dev/null, say), the signature
    # check fails ("gpgv ... required"); as root, apt can do without that user.
    if ! $sudo apt-get update; then
        if [ "$(id -u)" -eq 0 ]; then
            echo "apt-get update failed; trying again with APT::Sandbox::User=root"
            apt-get -o APT::Sandbox::User=root update
        else
            return 1
        fi
    fi
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $SKIRMORA_PACKAGES
}

# The Android package's tools (tools/android/build.sh): Debian 12's build tools, and two
# architecture-independent packages of Debian 11 that Debian 12 no longer has (android.jar of
# API level 23 in libandroid-23-java, dx in dalvik-exchange), fetched with a sources list of
# their own and unpacked into SKIRMORA_ANDROID_TOOLS (android.jar, dx.jar, their copyright),
# and, for compiling the game's Android code paths here (tools/android/check.sh), Debian
# 12's aarch64 C and C++ headers and those of its SDL2 source package (sdl2/include, with
# SDL's Android configuration).
SKIRMORA_ANDROID_PACKAGES="aapt zipalign apksigner dexdump openjdk-17-jdk-headless"
# Headers only, unpacked into SKIRMORA_ANDROID_TOOLS/aarch64 (not installed: their libraries
# are not needed to compile).
SKIRMORA_ANDROID_HEADER_PACKAGES="libstdc++-12-dev-arm64-cross libc6-dev-arm64-cross linux-libc-dev-arm64-cross"
SKIRMORA_ANDROID_TOOLS="${SKIRMORA_ANDROID_TOOLS:-${XDG_CACHE_HOME:-$HOME/.cache}/skirmora/android-tools}"

# apt-get with a sources list of its own (arguments: folder, sources line, apt-get arguments).
apt_with_own_list() {
    local dir="$1" line="$2"
    shift 2
    mkdir -p "$dir/lists/partial"
    echo "$line" >"$dir/sources.list"
    local sandbox=()
    if [ "$(id -u)" -eq 0 ]; then sandbox=(-o APT::Sandbox::User=root); fi
    apt-get "${sandbox[@]}" -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" "$@"
}

# Unpacks Debian 12's source package NAME into FOLDER/NAME (upstream source as Debian ships
# it, without Debian's patches), through a deb-src list of its own.
fetch_debian_source() {
    local folder="$1" name="$2" line
    line="deb-src http://deb.debian.org/debian bookworm main"
    mkdir -p "$folder/$name.download" &&
        (cd "$folder/$name.download" && apt_with_own_list "$folder/apt" "$line" update >/dev/null &&
            apt_with_own_list "$folder/apt" "$line" source --download-only "$name") &&
        rm -rf "${folder:?}/$name" && mkdir -p "$folder/$name" &&
        tar -xf "$(find "$folder/$name.download" -maxdepth 1 -name '*.orig.tar.*' ! -name '*-www*' | head -n1)" \
            -C "$folder/$name" --strip-components=1
}

install_android_deps() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    local missing="" p
    for p in $SKIRMORA_ANDROID_PACKAGES; do
        dpkg-query -W -f='${db:Status-Abbrev}\n' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        # As in install_deps: as root, apt can do without its sandbox user.
        if ! $sudo apt-get update; then
            [ "$(id -u)" -eq 0 ] && apt-get -o APT::Sandbox::User=root update || return 1
        fi
        # shellcheck disable=SC2086
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $SKIRMORA_ANDROID_PACKAGES || return 1
    fi
    local tools="$SKIRMORA_ANDROID_TOOLS"
    if [ -s "$tools/android.jar" ] && [ -s "$tools/dx.jar" ] && [ -s "$tools/sdl2/include/SDL_config_android.h" ] &&
        [ -d "$tools/aarch64/usr/aarch64-linux-gnu/include/c++/12" ]; then
        return 0
    fi
    local work
    work="$(mktemp -d)"
    # A chain of && rather than set -e: callers test this function's status.
    local line="deb [arch=$(dpkg --print-architecture)] http://deb.debian.org/debian bullseye main" headers
    read -ra headers <<<"$SKIRMORA_ANDROID_HEADER_PACKAGES"
    apt_with_own_list "$work" "$line" update &&
        (cd "$work" && apt_with_own_list "$work" "$line" download libandroid-23-java dalvik-exchange) &&
        (for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root" || exit 1; done) &&
        mkdir -p "$tools/copyright" &&
        cp "$work/root/usr/share/java/com.android.android-23.jar" "$tools/android.jar.tmp" &&
        cp "$(readlink -f "$work/root/usr/share/java/com.android.dx.jar")" "$tools/dx.jar" &&
        cp "$work/root/usr/share/doc/libandroid-23-java/copyright" "$tools/copyright/libandroid-23-java" &&
        cp "$work/root/usr/share/doc/dalvik-exchange/copyright" "$tools/copyright/dalvik-exchange" &&
        mv "$tools/android.jar.tmp" "$tools/android.jar" &&
        mkdir -p "$work/headers" &&
        (cd "$work/headers" && apt-get download "${headers[@]}") &&
        rm -rf "$tools/aarch64" &&
        (for deb in "$work"/headers/*.deb; do dpkg-deb -x "$deb" "$tools/aarch64" || exit 1; done) &&
        fetch_debian_source "$work/src" libsdl2 &&
        rm -rf "$tools/sdl2" && mkdir -p "$tools/sdl2" &&
        cp -R "$work/src/libsdl2/include" "$work/src/libsdl2/LICENSE.txt" "$tools/sdl2/"
    local status=$?
    rm -rf "$work"
    return $status
}
