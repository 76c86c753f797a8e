# Builds the windows-x86 build for the x64 build (x86_build.cmake):
#   cmake -DSETTINGS=x86-build-settings.cmake -P build-x86.cmake
# SETTINGS gives SOURCE, BUILD and CHOICES, the NAME=VALUE of each cache
# variable that the x86 build takes from the x64 one. It is configured with
# the windows-x86 preset when it has no cache yet or another value of one
# of them, then built as that preset builds it.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
set(configure OFF)
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  set(configure ON)
else()
  file(STRINGS ${BUILD}/CMakeCache.txt cache REGEX "^BRENVALE_[A-Z_]+:[A-Z]+=")
  foreach(choice IN LISTS CHOICES)
    string(REGEX MATCH "^[^=]+" name "${choice}")
    string(REGEX REPLACE "^[^=]+=" "" value "${choice}")
    set(cached "")
    foreach(line IN LISTS cache)
      if(line MATCHES "^${name}:[A-Z]+=(.*)$")
        set(cached "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT cached STREQUAL value)
      set(configure ON)
    endif()
  endforeach()
endif()
if(configure)
  set(arguments)
  foreach(choice IN LISTS CHOICES)
    list(APPEND arguments "-D${choice}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} --preset windows-x86 ${arguments}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} COMMAND_ERROR_IS_FATAL ANY)
