# Cross-builds for Debian's armhf (32-bit, tests under qemu-arm) with g++-arm-linux-gnueabihf.
set(HWGLANCE_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(HWGLANCE_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
