# Debian 12 packages the game, its tests, fuzz targets and benchmarks build against. Sourced by play.sh and test.sh.
SKIRMORA_PACKAGES="g++ cmake make pkg-config libglm-dev libsdl2-dev libopenal-dev libbullet-dev librecast-dev \
libtweeny-dev nlohmann-json3-dev libstb-dev libtinygltf-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev \
libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth sqlite3 jq util-linux clang libclang-rt-dev"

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
