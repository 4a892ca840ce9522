# The installs and the Windows zip come out the same, byte for byte,
# whoever builds them: the builder's umask, user, time zone, locale and clock
# reach none of their bytes. Times are SOURCE_DATE_EPOCH's where the builder
# sets it, else the date of the newest debian/changelog entry, as
# dpkg-buildpackage takes it. (The Debian package is debhelper's to make so.)

# Every folder an install makes is 0755, whatever the umask: a login umask
# of 002 (Debian's, with a group of one's own) would otherwise give
# group-writable folders to the prefix and to the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The seconds since 1970 of the newest entry's date in `changelog`, written
# " -- name <address>  Sun, 20 Dec 2026 09:00:00 +0000" as Debian's policy
# has it.
function(hwglance_changelog_epoch out changelog)
  file(STRINGS ${changelog} trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES
      ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: the newest entry's date is not \"Day, DD Mon YYYY HH:MM:SS +ZZZZ\": ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month ${CMAKE_MATCH_2} in the newest entry's date")
  endif()
  math(EXPR month "${month} + 1")
  set(year ${CMAKE_MATCH_3})
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  # Days since 1970-01-01 in the proleptic Gregorian calendar, counted in
  # years that start on 1 March, so that the leap day comes last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${clock} - ${offset}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# For the zip that include(CPack) configures next: its folders 0755, the
# changelog's date where SOURCE_DATE_EPOCH is unset when CPack runs
# (dist/cpack_options.cmake; the strip of the exe stamps its PE header with
# it), and the zip that CPack has written packed anew
# (dist/cpack_post_build.cmake): members sorted, times in UTC, no owner.
macro(hwglance_reproducible_package)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  hwglance_changelog_epoch(CPACK_HWGLANCE_RELEASE_EPOCH ${PROJECT_SOURCE_DIR}/debian/changelog)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/dist/cpack_options.cmake)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/dist/cpack_post_build.cmake)
  # Info-ZIP's zip packs the zip anew; touch gives its members their time.
  find_program(HWGLANCE_ZIP zip)
  find_program(HWGLANCE_TOUCH touch)
  set(CPACK_HWGLANCE_ZIP ${HWGLANCE_ZIP})
  set(CPACK_HWGLANCE_TOUCH ${HWGLANCE_TOUCH})
endmacro()
