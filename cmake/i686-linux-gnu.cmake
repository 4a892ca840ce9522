# Cross-builds for Debian's i386 (32-bit) with g++-i686-linux-gnu.
set(HWGLANCE_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
# No emulator: an amd64 kernel runs i386 programs itself, so the tests
# run natively. Debian's cross C library is not where the dynamic loader of
# such a program looks (that would be the multiarch libc6:i386), so the
# tests' own programs are linked statically too, as the tool and the
# stand-in are (static-pie, which this C library has).
set(HWGLANCE_STATIC_TESTS ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
