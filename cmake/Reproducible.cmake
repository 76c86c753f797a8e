# Builds from the same commit give the same bytes, wherever and whenever
# they run: no folder, time stamp or clock of the build in what ships.
#
# BRENVALE_SOURCE_DATE_EPOCH is the time that stands in for "now" (in the
# packages' file times): SOURCE_DATE_EPOCH when the environment gives it,
# else the last commit's time, read again whenever HEAD moves.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BRENVALE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE BRENVALE_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_dir
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    if(EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
endif()
if(NOT BRENVALE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "Not a git checkout and no SOURCE_DATE_EPOCH: packages carry the build's time")
  set(BRENVALE_SOURCE_DATE_EPOCH "")
endif()

if(NOT MSVC)
  # Neither the source nor the build folder in the objects (__FILE__, debug
  # information). The build folder lies inside the source: its map comes
  # last, which the compilers try first.
  add_compile_options(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/")
endif()
if(MINGW)
  # No link time in the PE header.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Folders that installing makes get the same rights whatever the builder's
# umask (0002 would make the .deb's folders writable by their group).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
