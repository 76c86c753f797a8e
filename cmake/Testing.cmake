# Registers a GoogleTest executable's tests with CTest. Listing the tests runs
# the executable, under Wine for the Windows build, whose first start in a
# prefix can take a while.
function(brenvale_add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()

# An end-to-end test under Wine: on an X server of its own and in a copy of
# the project's Wine prefix of its own, the 64-bit one or, with WIN32, the
# 32-bit one (scripts/with-display, scripts/with-wine --copy), so that such
# tests run side by side.
#   brenvale_wine_test(NAME [WIN32] COMMAND PROGRAM [ARG...])
function(brenvale_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIN32" "" "COMMAND")
  set(arch "")
  if(arg_WIN32)
    set(arch WINEARCH=win32)
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env ${arch}
    ${PROJECT_SOURCE_DIR}/scripts/with-display ${PROJECT_SOURCE_DIR}/scripts/with-wine --copy ${name}
    ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS wine)
endfunction()
