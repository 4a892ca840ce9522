# The Windows tests, cross-built here and run under Wine
# (scripts/stage-20-windows.sh). Included by tests/CMakeLists.txt.

# Wine maps the build host's root folder to drive Z:. The paths that the
# tests get from the build are handed over in that form, which Windows takes
# as absolute (a PATH entry "/x" would be relative to the current drive).
function(hwglance_wine_paths target)
  if(NOT CMAKE_HOST_UNIX)
    return()
  endif()
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  list(TRANSFORM defs REPLACE "^([A-Za-z0-9_]+)=\"(/|\\$<TARGET_FILE)" "\\1=\"Z:\\2")
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${defs}")
endfunction()

# The test double is a Windows (GUI) program, which starts without a console
# of its own. A console program gets a console host that it starts itself,
# and Wine leaves that host half-started for ever (outside its server, holding
# the test runner's pipes) where the program is ended while it starts it: as
# the tool's job ends the PowerShells still starting when the tool ends at
# once. Windows starts a console host whole; the runner's tests start a
# console child of their own (hwglance_child).
target_link_options(powershell_double PRIVATE -mwindows)

# The argument echo and helper child of the runner tests.
add_executable(hwglance_child child_windows.cpp)
target_link_options(hwglance_child PRIVATE -municode)
target_link_libraries(hwglance_child PRIVATE shell32)
hwglance_defaults(hwglance_child)

target_compile_definitions(runner_tests PRIVATE HWGLANCE_CHILD="$<TARGET_FILE:hwglance_child>")
add_dependencies(runner_tests hwglance_child)

# A parent that owns a console, for the tests of the tool at a console.
add_executable(hwglance_console_parent console_parent_windows.cpp)
target_link_options(hwglance_console_parent PRIVATE -municode)
target_link_libraries(hwglance_console_parent PRIVATE powershell)  # its start of the tool retried as the tool's own
hwglance_defaults(hwglance_console_parent)

# Pure Windows pieces: quoting, the PATH lookup and the console's reads.
hwglance_test(windows_tests TIMEOUT 60
  SOURCES command_line_windows_test.cpp wide_input_windows_test.cpp LIBRARIES powershell console shell32)

# runTool starts the tool as the runner starts PowerShell.
target_sources(e2e_tests PRIVATE e2e_windows_test.cpp support/start_windows.cpp)
target_link_libraries(e2e_tests PRIVATE powershell text)
target_compile_definitions(e2e_tests PRIVATE HWGLANCE_CONSOLE_PARENT="$<TARGET_FILE:hwglance_console_parent>")
add_dependencies(e2e_tests hwglance_console_parent)

foreach(target runner_tests e2e_tests parse_tests)
  hwglance_wine_paths(${target})
endforeach()

target_link_libraries(runner_tests PRIVATE hardware)  # the query texts
