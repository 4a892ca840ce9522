# Cross-builds for Debian's ppc64el (tests under qemu-ppc64le) with g++-powerpc64le-linux-gnu.
set(HWGLANCE_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(HWGLANCE_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
