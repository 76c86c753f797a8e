# Makes the Windows zip from the files that CPack's External generator has
# staged (CPACK_EXTERNAL_PACKAGE_SCRIPT): those of the default component,
# without the COM4 helper. Info-ZIP's zip writes it with no extra fields
# (-X), so that it records neither the builder's uid and gid (Info-ZIP's
# Unix field, which CPack's own ZIP generator fills from the files) nor any
# time but the DOS one: SOURCE_DATE_EPOCH, in UTC. The names are sorted, in
# one folder named as the zip, and folders have no entries of their own.
set(stage ${CPACK_TEMPORARY_DIRECTORY}/Unspecified)
set(folder ${CPACK_PACKAGE_FILE_NAME})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/zip)
set(zip ${CPACK_TOPLEVEL_DIRECTORY}/${folder}.zip)
file(REMOVE_RECURSE ${work} ${zip})
file(MAKE_DIRECTORY ${work})
file(COPY ${stage}/ DESTINATION ${work}/${folder})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP date "%s" UTC)
endif()
execute_process(COMMAND find ${work} -exec touch -h -d @${date} {} + COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work} ${work}/*)
list(SORT files)
list(JOIN files "\n" names)
file(WRITE ${work}/../zip-names "${names}\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_BRENVALE_ZIP} -X -D -9 -q ${zip} -@
  INPUT_FILE ${work}/../zip-names
  WORKING_DIRECTORY ${work}
  COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip})
