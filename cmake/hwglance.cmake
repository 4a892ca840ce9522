# The project's own build settings, applied per target.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

# hwglance_defaults(<target> [PRODUCT])
# Warnings (errors with HWGLANCE_WERROR) for a target of this project; third
# party code built beside it keeps its own. The product's targets (the tool,
# its layers and the stand-in) are also warned of every implicit conversion
# that could change a value or its sign, so that such a conversion is
# written out where the code has made sure of it. Tests, fuzz targets and
# benchmarks go without: there those warnings find only sizes and counts
# the code picks itself.
function(hwglance_defaults target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PRODUCT" "" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "hwglance_defaults(<target> [PRODUCT])")
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(arg_PRODUCT)
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
  endif()
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${HWGLANCE_WERROR})
  # A toolchain whose target runs no dynamic program here (HWGLANCE_STATIC_TESTS,
  # set by its toolchain file) has the tests' own programs linked statically;
  # the product's Linux programs are linked by hwglance_program. The
  # toolchain file links every Windows program statically.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    if(WIN32)
      hwglance_static_link_depends(${target} -static)
    elseif(HWGLANCE_STATIC_TESTS AND NOT arg_PRODUCT)
      hwglance_static_link(${target})
    endif()
  endif()
endfunction()

# The hardening Debian gives its own packages (dpkg-buildflags with
# hardening=+all), for the targets the product is made of: a stack protector,
# the C library's checked string and memory functions (_FORTIFY_SOURCE, level
# 3 where compiler and C library have it, in optimised builds only, as it
# needs the optimiser), control-flow protection on x86, position independence
# and a relocation table made read-only once bound at the start (RELRO,
# BIND_NOW). A Windows exe gets what its format has: ASLR over the whole
# 64-bit address space, a non-executable stack and heap, and the stack
# protector where mingw's libssp is there to link. Each flag is tried on this
# toolchain first and left out where it is not taken, so that other
# toolchains still build. Sanitizer and fuzz builds go without: they check
# more than this, and their runtimes want their own link.
# Sets HWGLANCE_HARDENING_COMPILE, HWGLANCE_HARDENING_LINK and
# HWGLANCE_HARDENING_PIE; what each check found stays in the cache.
function(hwglance_find_hardening)
  set(compile)
  set(link)
  set(pie OFF)
  if(NOT HWGLANCE_SANITIZE AND NOT HWGLANCE_FUZZ)
    set(CMAKE_REQUIRED_QUIET ON)
    # The compiler's messages in English, as the patterns below read them.
    set(saved_lc_all "$ENV{LC_ALL}")
    set(ENV{LC_ALL} C)

    # Compiled and linked with a buffer it protects, so that the check also
    # finds the library the protector calls into where it is one of its own
    # (mingw's libssp). GCC names the protector without its level where the
    # target has none.
    set(CMAKE_REQUIRED_FLAGS "-fstack-protector-strong")
    hwglance_flag_diagnostics(rejected -fstack-protector)
    check_cxx_source_compiles([[
      #include <cstring>
      int main(int argc, char** argv) {
        char name[32];
        std::strncpy(name, argv[0], sizeof name - 1);
        name[sizeof name - 1] = 0;
        return name[argc % 8] == 0;
      }]] HWGLANCE_HAVE_STACK_PROTECTOR ${rejected})
    if(HWGLANCE_HAVE_STACK_PROTECTOR)
      list(APPEND compile -fstack-protector-strong)
      # Also on the link line, where the compiler adds that library.
      list(APPEND link -fstack-protector-strong)
    endif()

    if(NOT WIN32)
      # Taken where the C library says that the level is in effect (glibc's
      # __USE_FORTIFY_LEVEL) and says nothing of it; an earlier definition
      # of the compiler's own is replaced.
      hwglance_flag_diagnostics(rejected _FORTIFY_SOURCE)
      foreach(level 3 2)
        set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
        check_cxx_source_compiles("
          #include <cstring>
          #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < ${level}
          #error _FORTIFY_SOURCE=${level} is not in effect
          #endif
          int main(int argc, char** argv) {
            char name[32];
            std::memcpy(name, argv[0], argc % 8);
            return name[0];
          }" HWGLANCE_HAVE_FORTIFY_${level} ${rejected})
        if(HWGLANCE_HAVE_FORTIFY_${level})
          list(APPEND compile "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
          break()
        endif()
      endforeach()

      set(CMAKE_REQUIRED_FLAGS "")
      check_cxx_compiler_flag(-fcf-protection HWGLANCE_HAVE_CF_PROTECTION)
      if(HWGLANCE_HAVE_CF_PROTECTION)
        list(APPEND compile -fcf-protection)
      endif()
      # Each page of a large stack frame touched in turn, so that no
      # allocation jumps over the guard page below the stack (Debian 13's
      # defaults have it); where the target has no such probes, GCC says so.
      hwglance_flag_diagnostics(rejected -fstack-clash-protection)
      set(CMAKE_REQUIRED_FLAGS -fstack-clash-protection)
      check_cxx_source_compiles("int main() { return 0; }" HWGLANCE_HAVE_STACK_CLASH_PROTECTION ${rejected})
      set(CMAKE_REQUIRED_FLAGS "")
      if(HWGLANCE_HAVE_STACK_CLASH_PROTECTION)
        list(APPEND compile -fstack-clash-protection)
      endif()
      # Position-independent code, and executables linked as such where
      # this toolchain can (CMAKE_CXX_LINK_PIE_SUPPORTED); a static-pie
      # needs both.
      set(pie ON)
      check_pie_supported(LANGUAGES CXX)
      if(CMAKE_CXX_LINK_PIE_SUPPORTED)
        set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_COMPILE_OPTIONS_PIE}")
        check_linker_flag(CXX -static-pie HWGLANCE_HAVE_STATIC_PIE)
      endif()
      set(linker_options "-z,relro" "-z,now")
    else()
      set(linker_options --dynamicbase --nxcompat --high-entropy-va)
    endif()
    foreach(option IN LISTS linker_options)
      string(MAKE_C_IDENTIFIER "${option}" name)
      check_linker_flag(CXX "LINKER:${option}" HWGLANCE_HAVE_LINKER${name})
      if(HWGLANCE_HAVE_LINKER${name})
        list(APPEND link "LINKER:${option}")
      endif()
    endforeach()

    set(ENV{LC_ALL} "${saved_lc_all}")
  endif()
  set(HWGLANCE_HARDENING_COMPILE "${compile}" PARENT_SCOPE)
  set(HWGLANCE_HARDENING_LINK "${link}" PARENT_SCOPE)
  set(HWGLANCE_HARDENING_PIE ${pie} PARENT_SCOPE)
endfunction()

# hwglance_flag_diagnostics(<out> <flag>): the FAIL_REGEX arguments for a
# check of a flag: a warning or error of the compiler (or its linker) that
# names the flag, as each names it, and nothing else: an unrelated warning
# does not cost the flag.
function(hwglance_flag_diagnostics out flag)
  string(REGEX REPLACE "[][\\.*+?^$()|]" "\\\\\\0" flag "${flag}")
  set(${out} FAIL_REGEX "(warning|error): [^\n]*${flag}" PARENT_SCOPE)
endfunction()

# The hardening above for one of the product's targets; its executables also
# link it, and whatever links one of its libraries links the stack
# protector's library.
function(hwglance_hardened target)
  target_compile_options(${target} PRIVATE ${HWGLANCE_HARDENING_COMPILE})
  if(HWGLANCE_HARDENING_PIE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${HWGLANCE_HARDENING_LINK})
  elseif(HWGLANCE_HAVE_STACK_PROTECTOR)
    target_link_options(${target} INTERFACE -fstack-protector-strong)
  endif()
endfunction()

# hwglance_program(<target>): how one of the product's Linux programs (the
# launcher, the tool, the stand-in) is linked. By default against the
# shared C and C++ libraries, as a position-independent executable: the
# form Debian's policy asks of a package, and what a plain configure (the
# Debian package's among them) gives. With HWGLANCE_STATIC (the presets of
# the developers' builds and the suites) it is linked statically, C and C++
# libraries included, and position independent (static-pie), so that it
# starts without the dynamic loader's work; where this toolchain links no
# static-pie it stays dynamic, as position independence matters more than
# the quicker start. Sanitizer and fuzz builds keep their runtimes' own
# arrangement; a Windows exe is linked statically by the toolchain file.
function(hwglance_program target)
  if(WIN32 OR HWGLANCE_SANITIZE OR HWGLANCE_FUZZ)
    return()
  endif()
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(NOT HWGLANCE_STATIC)
    return()
  endif()
  if(HWGLANCE_HAVE_STATIC_PIE)
    # Among the libraries, so that it comes after the -pie that the property
    # puts on the link line: of the two, the compiler takes the later.
    target_link_libraries(${target} PRIVATE -static-pie)
    hwglance_static_link_depends(${target} -static-pie)
  elseif(CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(STATUS "${target}: this toolchain links no static-pie; linked dynamically, position independent")
  else()
    message(STATUS "${target}: this toolchain links no position-independent executable; linked statically")
    hwglance_static_link(${target})
  endif()
endfunction()

# hwglance_static_link(<target>): an executable linked statically (-static),
# C and C++ libraries included, that relinks when they change.
function(hwglance_static_link target)
  target_link_options(${target} PRIVATE -static)
  hwglance_static_link_depends(${target} -static)
endfunction()

# hwglance_static_link_depends(<target> <mode>): makes a program linked
# statically in <mode> (-static or -static-pie) depend on the files of the
# C and C++ libraries that the link copies into it (libc.a, libstdc++.a,
# the start files, ...; mingw-w64's runtime for a Windows program), so that
# an update of libc6-dev or libstdc++-dev relinks it, as a change of one of
# its own objects does. The build tool
# cannot know of them otherwise: the compiler picks them itself. Which files
# they are, the linker says (--trace) on a small program of the same kind,
# linked once at configure time with this toolchain and its flags.
function(hwglance_static_link_depends target mode)
  set(key "${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${CMAKE_EXE_LINKER_FLAGS};${mode}")
  if(NOT "${key}" STREQUAL "${HWGLANCE_STATIC_FILES_KEY${mode}}")
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/hwglance_static_probe)
    file(MAKE_DIRECTORY ${probe})
    file(WRITE ${probe}/probe.cpp
      "#include <iostream>\n#include <thread>\nint main() { std::thread([] { std::cout << 1; }).join(); }\n")
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
    set(pie)
    if(mode STREQUAL "-static-pie")
      set(pie ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${pie} -pthread probe.cpp -o probe ${mode} -Wl,--trace
      WORKING_DIRECTORY ${probe}
      OUTPUT_VARIABLE trace ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "A small ${mode} program does not link with ${CMAKE_CXX_COMPILER}: ${errors}")
    endif()
    # One input a line: an object, an archive, or an archive's member as
    # "archive(member)"; the probe's own object is left out.
    string(REGEX MATCHALL "[^\n]+" inputs "${trace}")
    set(files)
    foreach(input IN LISTS inputs)
      string(REGEX REPLACE "^\\((.*)\\).*$" "\\1" input "${input}")
      string(REGEX REPLACE "\\(.*$" "" input "${input}")
      string(STRIP "${input}" input)
      if(IS_ABSOLUTE "${input}" AND EXISTS "${input}")
        file(REAL_PATH "${input}" input)
        list(APPEND files "${input}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(FILTER files EXCLUDE REGEX "^${probe}/")
    if(NOT files MATCHES "/libstdc\\+\\+\\.a(;|$)")
      message(FATAL_ERROR "The linker names no libstdc++.a among the files of a ${mode} program: ${trace}")
    endif()
    set(HWGLANCE_STATIC_FILES${mode} "${files}" CACHE INTERNAL "The C and C++ library files of a ${mode} link")
    set(HWGLANCE_STATIC_FILES_KEY${mode} "${key}" CACHE INTERNAL "")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${HWGLANCE_STATIC_FILES${mode}}")
endfunction()

# Installs an executable target into `destination`; an install that strips
# (`cmake --install --strip`, the packages) also takes out the .comment
# section, which names only the compilers that built it, as Debian's
# dh_strip does.
function(hwglance_install_program target destination)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination})
  if(CMAKE_OBJCOPY)
    if(IS_ABSOLUTE "${destination}")
      set(installed "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
    else()
      set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${installed}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endfunction()

# HWGLANCE_SANITIZE=address builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, =thread with ThreadSanitizer; every executable
# then links sanitizers/defaults.cpp, which makes any report fail the
# process at once. HWGLANCE_FUZZ (clang) instruments for libFuzzer. These
# flags go to everything built, GoogleTest included, as the sanitizers need.
macro(hwglance_instrumentation)
  if(HWGLANCE_SANITIZE STREQUAL "address")
    set(hwglance_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
  elseif(HWGLANCE_SANITIZE STREQUAL "thread")
    set(hwglance_sanitize_flags -fsanitize=thread)
  elseif(NOT HWGLANCE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "HWGLANCE_SANITIZE must be address, thread or empty")
  endif()
  if(HWGLANCE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "HWGLANCE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    if(hwglance_sanitize_flags)
      message(FATAL_ERROR "HWGLANCE_FUZZ brings its own sanitizers")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
  endif()
  if(hwglance_sanitize_flags)
    add_compile_options(${hwglance_sanitize_flags} -fno-omit-frame-pointer)
    add_link_options(${hwglance_sanitize_flags})
    add_library(hwglance_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/sanitizers/defaults.cpp)
    link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:hwglance_sanitizer_defaults>")
  endif()
endmacro()

# The C library's large-file interface, and its 64-bit time_t where it has
# one (which needs the first), for everything built: on a 32-bit target
# off_t, ino_t, rlim_t and time_t are 32 bits wide without it, and stat,
# readdir or getrlimit fail with EOVERFLOW on a file system that gives
# 64-bit inode numbers (XFS, btrfs, NFS, overlayfs) or for a limit above
# 4 GiB. A 64-bit target has all of that anyway, and takes the definitions
# unchanged; Windows has no such interface.
function(hwglance_large_files)
  if(WIN32)
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(hwglance_wide_types "
    #include <dirent.h>
    #include <sys/resource.h>
    #include <sys/types.h>
    #include <ctime>
    static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(rlim_t) == 8, \"large files\");
    #ifdef HWGLANCE_WANT_TIME
    static_assert(sizeof(time_t) == 8, \"64-bit time\");
    #endif
    int main() { return 0; }")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -DHWGLANCE_WANT_TIME)
  check_cxx_source_compiles("${hwglance_wide_types}" HWGLANCE_HAVE_TIME_BITS_64)
  if(HWGLANCE_HAVE_TIME_BITS_64)
    add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
    return()
  endif()
  set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64)
  check_cxx_source_compiles("${hwglance_wide_types}" HWGLANCE_HAVE_FILE_OFFSET_BITS_64)
  if(NOT HWGLANCE_HAVE_FILE_OFFSET_BITS_64)
    message(FATAL_ERROR "This C library has no large-file interface (_FILE_OFFSET_BITS=64)")
  endif()
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endfunction()

# GoogleTest: the installed package where there is one, else built from the
# distribution's sources (Debian's `googletest` puts them in
# /usr/src/googletest, which a cross build needs, having no prebuilt one for
# its target). Never a download.
macro(hwglance_find_googletest)
  include(FetchContent)
  if(NOT FETCHCONTENT_SOURCE_DIR_GOOGLETEST AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(FETCHCONTENT_SOURCE_DIR_GOOGLETEST /usr/src/googletest CACHE PATH "GoogleTest sources")
  endif()
  set(FETCHCONTENT_FULLY_DISCONNECTED ON)
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  FetchContent_Declare(googletest
    SOURCE_DIR ${FETCHCONTENT_SOURCE_DIR_GOOGLETEST}
    FIND_PACKAGE_ARGS NAMES GTest)
  FetchContent_MakeAvailable(googletest)
  if(NOT TARGET GTest::gtest_main)
    message(FATAL_ERROR "The tests need GoogleTest: install Debian's googletest and libgtest-dev, "
                        "set FETCHCONTENT_SOURCE_DIR_GOOGLETEST, or configure with -DBUILD_TESTING=OFF")
  endif()
  include(GoogleTest)
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests needs the emulator (Wine): do it when they run.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
endmacro()

# "<folder>=<folder it may include from>,..." for each layer target (named
# as its folder; the tool's own sources stand at the top), from the targets
# it links: what the layering test holds each folder's includes to.
function(hwglance_layers out)
  set(layers)
  foreach(target IN LISTS ARGN)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(allowed)
    foreach(link IN LISTS links)
      if(link IN_LIST ARGN)
        list(APPEND allowed ${link})
      endif()
    endforeach()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(folder STREQUAL "")
      set(folder .)
    endif()
    list(JOIN allowed "," allowed)
    list(APPEND layers "${folder}=${allowed}")
  endforeach()
  set(${out} "${layers}" PARENT_SCOPE)
endfunction()

# hwglance_test(<name> SOURCES <file>... [LIBRARIES <lib>...] TIMEOUT <seconds>
#               [PREFIX <text>])
# A GoogleTest executable of this project: built from SOURCES, linked with
# LIBRARIES and GoogleTest's main, with the project's warnings, and each of
# its cases a CTest test (its name after PREFIX) that fails once it has run
# TIMEOUT seconds. Every test has a timeout, so TIMEOUT is required. Listing
# the cases may run under Wine on a busy machine: it has a minute.
# Anything further goes on the target as on any other.
function(hwglance_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;PREFIX" "SOURCES;LIBRARIES")
  if(NOT arg_TIMEOUT OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "hwglance_test(${name} SOURCES ... [LIBRARIES ...] TIMEOUT <seconds> [PREFIX <text>])")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  hwglance_defaults(${name})
  set(prefix)
  if(arg_PREFIX)
    set(prefix TEST_PREFIX ${arg_PREFIX})
  endif()
  gtest_discover_tests(${name} ${prefix} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()
