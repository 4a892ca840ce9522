# Cross-builds for Debian's arm64 (tests under qemu-aarch64) with g++-aarch64-linux-gnu.
set(HWGLANCE_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HWGLANCE_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
