# The notices of what the toolchain links into the exe: mingw-w64's runtime
# and winpthreads (ZPL-2.1 and Expat, whose terms ask that their notices
# come with the program) and GCC's runtime libraries (libstdc++, libgcc,
# libssp). Each is the copyright file of the Debian package that holds the
# library the compiler links, found when the build is configured, so that
# the notices are those of the toolchain that built the exe.

# hwglance_toolchain_notices(<out>): writes NOTICE-<name>.txt into the
# build folder, with Windows line ends, and sets <out> to their paths.
function(hwglance_toolchain_notices out)
  find_program(HWGLANCE_DPKG_QUERY dpkg-query REQUIRED)
  set(files)
  foreach(pair "mingw-w64:libwinpthread.a" "gcc-runtime:libstdc++.a")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 library)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no file for ${library} (${path})")
    endif()
    file(REAL_PATH "${path}" path)
    execute_process(COMMAND ${HWGLANCE_DPKG_QUERY} -S "${path}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)[:,]")
      message(FATAL_ERROR "No Debian package holds ${path}: its notice cannot be found")
    endif()
    set(package ${CMAKE_MATCH_1})
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${package}, which holds ${library}, has no ${copyright}")
    endif()
    file(READ ${copyright} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/NOTICE-${name}.txt "${text}")
    # A toolchain update brings its notice in with the next build.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${copyright})
    list(APPEND files ${CMAKE_CURRENT_BINARY_DIR}/NOTICE-${name}.txt)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
