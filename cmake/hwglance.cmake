# The project's own build settings, applied per target.

# Warnings (errors with HWGLANCE_WERROR) for a target of this project; third
# party code built beside it keeps its own.
function(hwglance_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${HWGLANCE_WERROR})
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
