# The x64 COM4 helper for the x86 MSI, beside its own helper as
# brenvale-imposta-com4-x64.exe (both in the component com4_helper, which
# the zip leaves out): a 32-bit Brenvale on 64-bit Windows starts it
# (window/windows/com4_helper_path), since SetupAPI refuses to install
# devices from a 32-bit process there. Built from these sources by a build
# of the project's own for x64, of that target alone, with the same signing.
include(ExternalProject)
set(BRENVALE_COM4_HELPER_X64 ${PROJECT_BINARY_DIR}/brenvale-imposta-com4-x64.exe)
set(helper_build ${CMAKE_CURRENT_BINARY_DIR}/com4-helper-x64)
ExternalProject_Add(com4_helper_x64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${helper_build}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DBRENVALE_TESTS=OFF -DBRENVALE_SKETCH=OFF -DBRENVALE_GUI=ON
    -DBRENVALE_SIGN_CERT=${BRENVALE_SIGN_CERT} -DBRENVALE_SIGN_KEY=${BRENVALE_SIGN_KEY}
    -DBRENVALE_SIGN_PASSWORD_FILE=${BRENVALE_SIGN_PASSWORD_FILE}
    -DBRENVALE_SIGN_TIMESTAMP_URL=${BRENVALE_SIGN_TIMESTAMP_URL}
  # Few files: two jobs, beside the outer build's own.
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${helper_build} --target brenvale_imposta_com4 -j 2
  BUILD_ALWAYS ON
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${helper_build}/brenvale-imposta-com4.exe ${BRENVALE_COM4_HELPER_X64}
  BUILD_BYPRODUCTS ${BRENVALE_COM4_HELPER_X64}
  USES_TERMINAL_BUILD ON)
set_target_properties(com4_helper_x64 PROPERTIES EXCLUDE_FROM_ALL OFF)
install(PROGRAMS ${BRENVALE_COM4_HELPER_X64} DESTINATION . COMPONENT com4_helper)
