# The part every Debian cross toolchain file here shares: the one that
# includes it names the target's GNU triplet (HWGLANCE_TRIPLET), its
# processor as CMake knows it, its Debian architecture (HWGLANCE_DEB_ARCH)
# and the qemu-user program that runs its binaries (HWGLANCE_QEMU), or none
# where this machine runs them itself. It builds with Debian's own cross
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

# The package names the target's architecture, not the build host's; a
# program linked dynamically (where this C library links no static-pie)
# gets its Depends from the cross libraries' own shlibs files, as
# dpkg-shlibdeps finds those libraries here.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HWGLANCE_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${HWGLANCE_TRIPLET}/lib)

# The tests run under qemu-user, which finds the target's dynamic loader and
# libraries under /usr/<triplet>; a program those tests start in turn runs
# through the kernel's binfmt_misc handler for qemu, which reads the same
# folder from QEMU_LD_PREFIX (the test presets set it).
if(HWGLANCE_QEMU AND EXISTS /usr/bin/${HWGLANCE_QEMU})
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${HWGLANCE_QEMU} -L /usr/${HWGLANCE_TRIPLET})
endif()
