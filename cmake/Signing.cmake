# Authenticode signing of the Windows program, its installer and uninstaller
# with osslsigncode, when a code-signing certificate is given at configure
# time (docs/developers/building-packages.md, "Signing"). Without one, nothing is signed.
set(BRENVALE_SIGN_CERT "" CACHE FILEPATH
  "Code-signing certificate: PKCS#12, or PEM/DER with BRENVALE_SIGN_KEY; empty signs nothing")
set(BRENVALE_SIGN_KEY "" CACHE FILEPATH "Private key of a PEM/DER certificate")
set(BRENVALE_SIGN_PASSWORD_FILE "" CACHE FILEPATH
  "File holding the key's password (else BRENVALE_SIGN_PASSWORD from the build's environment)")
set(BRENVALE_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server, if any")

# The command that signs the file named after it, in place; empty when
# there is nothing to sign with. The password itself is never cached.
set(BRENVALE_SIGN_COMMAND "")
if(BRENVALE_SIGN_CERT)
  foreach(file BRENVALE_SIGN_CERT BRENVALE_SIGN_KEY BRENVALE_SIGN_PASSWORD_FILE)
    if(${file} AND NOT EXISTS "${${file}}")
      message(FATAL_ERROR "${file}: no such file: ${${file}}")
    endif()
  endforeach()
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode: sudo apt-get install osslsigncode")
  endif()
  set(BRENVALE_SIGN_COMMAND ${CMAKE_COMMAND} -E env
    "BRENVALE_SIGN_CERT=${BRENVALE_SIGN_CERT}" "BRENVALE_SIGN_KEY=${BRENVALE_SIGN_KEY}"
    "BRENVALE_SIGN_PASSWORD_FILE=${BRENVALE_SIGN_PASSWORD_FILE}"
    "BRENVALE_SIGN_TIMESTAMP_URL=${BRENVALE_SIGN_TIMESTAMP_URL}"
    ${PROJECT_SOURCE_DIR}/packaging/windows/sign)
  message(STATUS "Signing the Windows program and installer with ${BRENVALE_SIGN_CERT}")
endif()
