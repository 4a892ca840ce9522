# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE). Without
# SOURCE_DATE_EPOCH, CPack would stamp the .deb's ar members, its gzip
# headers and every tar entry with the time of the build: they take the
# date of the newest changelog entry instead, as dpkg-buildpackage does.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_HWGLANCE_RELEASE_EPOCH})
endif()
