# Cross-builds the 64-bit Windows program with Debian's mingw-w64 toolchain.
# The posix thread model is needed for std::thread and std::mutex with g++ 12.
# Everything is linked statically: the exe needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HWGLANCE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HWGLANCE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HWGLANCE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${HWGLANCE_MINGW_PREFIX}-windres)
set(CMAKE_AR ${HWGLANCE_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${HWGLANCE_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${HWGLANCE_MINGW_PREFIX}-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${HWGLANCE_MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${HWGLANCE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run through Wine's 64-bit loader, where it is installed.
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
