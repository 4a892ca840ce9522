# The part every Debian cross toolchain file here shares: the one that
# includes it names the target's GNU triplet (HWGLANCE_TRIPLET), its
# processor as CMake knows it, and the qemu-user program that runs its
# binaries (HWGLANCE_QEMU), or none where this machine runs them itself. It builds with Debian's own cross
# compiler (g++-<triplet>) against the C library of libc6-dev-<arch>-cross
# in /usr/<triplet>.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${HWGLANCE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HWGLANCE_TRIPLET}-g++)

# Headers, libraries and CMake packages of the target alone: a host
# GoogleTest package is never taken for the target's (its sources in
# /usr/src/googletest are built instead); programs run during the build
# are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${HWGLANCE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under qemu-user, which finds the target's dynamic loader and
# libraries in the folder <build>/qemu-prefix names; a program those tests
# start in turn runs through the kernel's binfmt_misc handler for qemu,
# which reads the same folder from QEMU_LD_PREFIX (the test presets set
# it). It is the cross C library's /usr/<triplet>, or, where the target's
# own C and C++ libraries are installed beside this machine's (multiarch,
# which the Debian package's cross build needs), the root: the loader
# reads this machine's /etc/ld.so.cache, which then names those, and a
# loader of one C library with the libraries of another fails.
if(HWGLANCE_QEMU AND EXISTS /usr/bin/${HWGLANCE_QEMU})
  set(hwglance_qemu_prefix /usr/${HWGLANCE_TRIPLET})
  if(EXISTS /usr/lib/${HWGLANCE_TRIPLET}/libc.so.6 AND EXISTS /usr/lib/${HWGLANCE_TRIPLET}/libstdc++.so.6)
    set(hwglance_qemu_prefix /)
  endif()
  file(CREATE_LINK ${hwglance_qemu_prefix} ${CMAKE_BINARY_DIR}/qemu-prefix SYMBOLIC)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${HWGLANCE_QEMU} -L ${CMAKE_BINARY_DIR}/qemu-prefix)
endif()
