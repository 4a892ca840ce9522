# Cross-builds for Debian's s390x (big-endian, tests under qemu-s390x) with g++-s390x-linux-gnu.
set(HWGLANCE_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HWGLANCE_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
