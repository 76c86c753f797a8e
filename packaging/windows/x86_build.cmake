# The windows-x86 build, made by the x64 build: the installer carries its
# files for 32-bit Windows, and the MSI's test moves from its MSI to this
# build's. It is the very build that the windows-x86 preset makes, in its
# folder (BRENVALE_WINDOWS_X86_BUILD, build/windows-x86 by default), with
# this build's own choices: configured by build-x86.cmake when it has no
# cache or other choices, and built on each build of this one, so that
# building the windows preset never needs another build made by hand first,
# and building the windows-x86 preset after it has nothing left to do.
set(BRENVALE_WINDOWS_X86_BUILD "${PROJECT_SOURCE_DIR}/build/windows-x86" CACHE PATH
  "The windows-x86 build that the windows build makes and its installer carries")
set(BRENVALE_WINDOWS_X86_MSI ${BRENVALE_WINDOWS_X86_BUILD}/brenvale-${PROJECT_VERSION}-x86.msi)
set(BRENVALE_WINDOWS_X86_FILES)
foreach(file brenvale.exe brenvale-imposta-com4.exe avrdude.exe brenvale-carica-sketch.exe
    brenvale-carica-sketch-finestra.exe)
  list(APPEND BRENVALE_WINDOWS_X86_FILES ${BRENVALE_WINDOWS_X86_BUILD}/${file})
endforeach()
set(x86_settings ${CMAKE_CURRENT_BINARY_DIR}/x86-build-settings.cmake)
file(CONFIGURE OUTPUT ${x86_settings} CONTENT [[
set(SOURCE "@PROJECT_SOURCE_DIR@")
set(BUILD "@BRENVALE_WINDOWS_X86_BUILD@")
set(CHOICES
  "BRENVALE_TESTS=@BRENVALE_TESTS@"
  "BRENVALE_DEBIAN_SOURCES=@BRENVALE_DEBIAN_SOURCES@"
  "BRENVALE_SIGN_CERT=@BRENVALE_SIGN_CERT@"
  "BRENVALE_SIGN_KEY=@BRENVALE_SIGN_KEY@"
  "BRENVALE_SIGN_PASSWORD_FILE=@BRENVALE_SIGN_PASSWORD_FILE@"
  "BRENVALE_SIGN_TIMESTAMP_URL=@BRENVALE_SIGN_TIMESTAMP_URL@")
]] @ONLY)
add_custom_target(windows_x86 ALL
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${x86_settings} -P ${CMAKE_CURRENT_LIST_DIR}/build-x86.cmake
  BYPRODUCTS ${BRENVALE_WINDOWS_X86_FILES} ${BRENVALE_WINDOWS_X86_MSI}
  COMMENT "Building windows-x86 in ${BRENVALE_WINDOWS_X86_BUILD}"
  USES_TERMINAL
  VERBATIM)
