# Run by CPack once it has written a package (CPACK_POST_BUILD_SCRIPTS), on
# the package still in its scratch folder: what CPack takes from the builder
# is taken out again.
#
# A .deb's ar members get the modes of CPack's own scratch files, 0664
# under a umask of 002, and its Installed-Size counts the size of each
# folder as the build folder's file system gives it (4096 bytes on ext4, a
# few dozen on tmpfs): the archive is written anew, from the same members,
# with the members 0644 as dpkg-deb writes them, and the control file's
# Installed-Size counted from what the package holds.
#
# A zip lists its members in the order the file system returns them, with
# DOS times in the builder's time zone and an extra field with the
# builder's uid and gid: it is packed anew by Info-ZIP's zip from the same
# staged files, in sorted order, every member at SOURCE_DATE_EPOCH in UTC,
# without extra fields.

# ar_header(<out> <name> <size>): an ar member's 60-byte header as dpkg-deb
# writes it: the name, SOURCE_DATE_EPOCH, root, mode 0644, the size.
function(ar_header out name size)
  set(header)
  foreach(field IN ITEMS "${name}:16" "$ENV{SOURCE_DATE_EPOCH}:12" "0:6" "0:6" "100644:8" "${size}:10")
    string(REGEX MATCH "^(.*):([0-9]+)$" field "${field}")
    string(LENGTH "${CMAKE_MATCH_1}" length)
    math(EXPR padding "${CMAKE_MATCH_2} - ${length}")
    string(REPEAT " " ${padding} spaces)
    string(APPEND header "${CMAKE_MATCH_1}${spaces}")
  endforeach()
  set(${out} "${header}`\n" PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${status}")
  endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    set(work ${CPACK_TOPLEVEL_DIRECTORY}/hwglance_deb)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work}/members ${work}/control)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${deb} OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "\n$" "" members "${members}")
    string(REPLACE "\n" ";" members "${members}")
    if(NOT members MATCHES "^debian-binary;control\\.tar\\.gz;data\\.tar\\.[a-z]+$")
      message(FATAL_ERROR "${deb} holds ${members}, not debian-binary, control.tar.gz and data.tar")
    endif()
    list(GET members 2 data)
    run(${CMAKE_COMMAND} -E chdir ${work}/members ${CMAKE_COMMAND} -E tar xf ${deb})

    # Installed-Size, in KiB, counted as dpkg-gencontrol counts it: each
    # regular file's size rounded up, 1 for anything else.
    execute_process(COMMAND ${CPACK_HWGLANCE_TAR} -tvf ${work}/members/${data} --numeric-owner
      OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" entries "${listing}")
    set(kib 0)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^-[^ ]* +[^ ]+ +([0-9]+) ")
        math(EXPR kib "${kib} + (${CMAKE_MATCH_1} + 1023) / 1024")
      else()
        math(EXPR kib "${kib} + 1")
      endif()
    endforeach()
    run(${CPACK_HWGLANCE_TAR} -xf ${work}/members/control.tar.gz -C ${work}/control)
    file(READ ${work}/control/control control)
    if(NOT control MATCHES "\nInstalled-Size: [0-9]+\n")
      message(FATAL_ERROR "${deb}: its control file has no Installed-Size line")
    endif()
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE ${work}/control/control "${control}")
    file(GLOB control_files RELATIVE ${work}/control ${work}/control/*)
    list(SORT control_files)
    list(TRANSFORM control_files PREPEND ./)
    file(REMOVE ${work}/members/control.tar.gz)
    run(${CPACK_HWGLANCE_TAR} -cf ${work}/members/control.tar -C ${work}/control --format=gnu
      --owner=root:0 --group=root:0 --mtime=@$ENV{SOURCE_DATE_EPOCH} --mode=go-w ${control_files})
    run(${CPACK_HWGLANCE_GZIP} -9n ${work}/members/control.tar)

    # The archive anew, its members in the order dpkg wants, each padded to
    # an even length.
    file(WRITE ${work}/magic "!<arch>\n")
    file(WRITE ${work}/padding "\n")
    set(parts ${work}/magic)
    foreach(member debian-binary control.tar.gz ${data})
      file(SIZE ${work}/members/${member} size)
      ar_header(header ${member} ${size})
      file(WRITE ${work}/${member}.header "${header}")
      list(APPEND parts ${work}/${member}.header ${work}/members/${member})
      math(EXPR odd "${size} % 2")
      if(odd)
        list(APPEND parts ${work}/padding)
      endif()
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${deb}.new COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${deb}.new ${deb})
    file(REMOVE_RECURSE ${work})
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
