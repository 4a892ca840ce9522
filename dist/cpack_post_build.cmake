# Run by CPack once it has written a package (CPACK_POST_BUILD_SCRIPTS), on
# the package still in its scratch folder: what CPack takes from the builder
# is taken out again.
#
# A .deb's ar members get the modes of CPack's own scratch files, 0664
# under a umask of 002: each becomes 0644, as dpkg-deb writes them. Their
# owners are root's and their times SOURCE_DATE_EPOCH's already.
#
# A zip lists its members in the order the file system returns them, with
# DOS times in the builder's time zone and an extra field with the
# builder's uid and gid: it is packed anew by Info-ZIP's zip from the same
# staged files, in sorted order, every member at SOURCE_DATE_EPOCH in UTC,
# without extra fields.

if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    file(READ ${deb} magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
      message(FATAL_ERROR "${deb} is not an ar archive")
    endif()
    file(SIZE ${deb} size)
    set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/hwglance_ar_mode)
    file(WRITE ${mode_file} "100644  ")
    # Each member: a 60-byte header (name 16, time 12, uid 6, gid 6, mode 8,
    # size 10, "`\n"), then its bytes, padded to an even length.
    set(at 8)
    while(at LESS size)
      file(READ ${deb} header OFFSET ${at} LIMIT 60)
      if(NOT header MATCHES "^(.[^ ]*) +[0-9]+ +[0-9]+ +[0-9]+ +([0-7]+) +([0-9]+) +`\n$")
        message(FATAL_ERROR "${deb}: no ar member header at byte ${at}")
      endif()
      set(member ${CMAKE_MATCH_1})
      set(member_size ${CMAKE_MATCH_3})
      if(NOT CMAKE_MATCH_2 STREQUAL "100644")
        math(EXPR mode_at "${at} + 40")
        execute_process(COMMAND ${CPACK_HWGLANCE_DD} of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
          INPUT_FILE ${mode_file} RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "${deb}: could not set the mode of its member ${member} (dd: ${status})")
        endif()
      endif()
      math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  endforeach()
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  if(NOT CPACK_HWGLANCE_ZIP OR NOT CPACK_HWGLANCE_TOUCH)
    message(FATAL_ERROR "The zip is packed by Info-ZIP's zip, which is missing: apt-get install zip, "
                        "then configure again")
  endif()
  set(staged ${CPACK_TEMPORARY_DIRECTORY})
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${staged} ${staged}/*)
  list(SORT members)
  list(JOIN members "\n" names)
  set(names_file ${CPACK_TOPLEVEL_DIRECTORY}/hwglance_zip_members)
  file(WRITE ${names_file} "${names}\n")
  foreach(member IN LISTS members)
    execute_process(COMMAND ${CPACK_HWGLANCE_TOUCH} -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged}/${member}
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${zip})
    # -X: no extra fields (owner, times of access and change); -D: no
    # folder entries.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${CPACK_HWGLANCE_ZIP} -X -D -q -9 -@ ${zip}
      WORKING_DIRECTORY ${staged} INPUT_FILE ${names_file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${zip}: zip failed (${status})")
    endif()
  endforeach()
endif()
