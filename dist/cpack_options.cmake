# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE). Without
# SOURCE_DATE_EPOCH, the strip of the exe that CPack runs would stamp its PE
# header with the time of the build: it takes the date of the newest
# changelog entry instead, as dpkg-buildpackage does.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_HWGLANCE_RELEASE_EPOCH})
endif()
