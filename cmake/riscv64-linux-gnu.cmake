# Cross-builds for Debian's riscv64 (tests under qemu-riscv64) with g++-riscv64-linux-gnu.
set(HWGLANCE_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(HWGLANCE_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
