# Run by CPack once it has written the Windows zip (CPACK_POST_BUILD_SCRIPTS),
# on the zip still in its scratch folder: what CPack takes from the builder
# is taken out again, and SHA256SUMS is written beside the zip.
#
# A zip lists its members in the order the file system returns them, with
# DOS times in the builder's time zone and an extra field with the
# builder's uid and gid: it is packed anew by Info-ZIP's zip from the same
# staged files, inside their one top-level folder, in sorted order, every
# member at SOURCE_DATE_EPOCH in UTC, without extra fields.
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
if(NOT CPACK_HWGLANCE_ZIP OR NOT CPACK_HWGLANCE_TOUCH)
  message(FATAL_ERROR "The zip is packed by Info-ZIP's zip, which is missing: apt-get install zip, "
                      "then configure again")
endif()
set(epoch "$ENV{SOURCE_DATE_EPOCH}")  # dist/cpack_options.cmake sets it where the builder did not
# The staged files are in <scratch>/<package file name>/, the folder every
# member sits in.
set(staged ${CPACK_TEMPORARY_DIRECTORY})
cmake_path(GET staged FILENAME top)
cmake_path(GET staged PARENT_PATH above)
file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${above} ${staged}/*)
list(SORT members)
list(JOIN members "\n" names)
set(names_file ${CPACK_TOPLEVEL_DIRECTORY}/hwglance_zip_members)
file(WRITE ${names_file} "${names}\n")
foreach(member IN LISTS members)
  execute_process(COMMAND ${CPACK_HWGLANCE_TOUCH} -h -d @${epoch} ${above}/${member} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(sums)
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${zip})
  # -X: no extra fields (owner, times of access and change); -D: no
  # folder entries.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${CPACK_HWGLANCE_ZIP} -X -D -q -9 -@ ${zip}
    WORKING_DIRECTORY ${above} INPUT_FILE ${names_file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${zip}: zip failed (${status})")
  endif()
  file(SHA256 ${zip} sum)
  cmake_path(GET zip FILENAME name)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
# Beside the zip where CPack puts it (the build folder), in sha256sum's
# form: `sha256sum -c SHA256SUMS` there checks it.
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
