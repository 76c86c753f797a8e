# Run by CPack once it has written the .deb (CPACK_POST_BUILD_SCRIPTS): the
# modes in the headers of its three ar members, which CPack takes from the
# files it made and so from the builder's umask (0664 under 0002), become
# 0644, as dpkg-deb writes them, so that the .deb is the same whoever
# builds it. The headers are ASCII with fixed fields: the mode is the 8
# bytes from 40, the size the 10 from 48.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${deb} size)
  set(offset 8)
  while(offset LESS size)
    file(READ ${deb} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "ar-modes.cmake: ${deb}: no ar member header at ${offset}")
    endif()
    if(NOT mode STREQUAL "100644  ")
      math(EXPR at "${offset} + 40")
      execute_process(
        COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none" sh ${deb} ${at}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR offset "${offset} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
