# Cross build for 64-bit ARM Linux with Debian's cross compiler and multiarch (:arm64)
# packages; tests run under qemu-user. Used by tools/test-arm64.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Host tools from the host; libraries, headers and package configs of the target only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# "-L /": the multiarch libraries live under the host's own root. (The cross compiler's
# /usr/aarch64-linux-gnu holds a different C library build; mixing the two hangs at the
# first thread creation.)
find_program(SKIRMORA_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SKIRMORA_QEMU_AARCH64};-L;/")
