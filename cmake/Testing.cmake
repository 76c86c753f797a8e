# Registers a GoogleTest executable's tests with CTest. Listing the tests runs
# the executable, under Wine for the Windows build, whose first start in a
# prefix can take a while.
function(brenvale_add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()
