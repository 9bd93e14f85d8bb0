# Cross build for ARM64 Linux with Debian's cross compiler and the arm64 libraries of multiarch
# (scripts/install-arm64-deps.sh installs them). Programs built with it run under qemu's user-mode
# emulator, which the tests use through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The multiarch libraries live under /usr/lib/aarch64-linux-gnu; no find root path is set, since
# one that points at the cross toolchain's folder hides them.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")
# binfmt_misc may be missing (containers): every arm64 program is started through the emulator,
# with / as the root of its libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64-static;-L;/")
