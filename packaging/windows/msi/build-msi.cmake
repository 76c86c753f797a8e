# Makes Brenvale's MSI with Debian's wixl (msitools) from the files that a
# Windows build installs, the same bytes from the same files:
#   cmake -DSETTINGS=msi-settings.cmake -DSTAGE=DIR [-DINSTALL_FROM=BUILD_DIR]
#     -DVERSION=1.0.0 -DOUT=FILE.msi -P build-msi.cmake
# takes the files in STAGE, installed there first from BUILD_DIR if given.
# SETTINGS (written by the build) gives ARCH (x64 or x86), UPGRADE_CODE,
# UNINSTALL_KEY, ICON, COMMENTS, SOURCE_DATE_EPOCH and WIXL, MSIINFO,
# MSIBUILD and FAKETIME. The ProductCode comes from the version, the
# architecture and what the package holds, each component's GUID from its
# file's path and the architecture (so that an upgrade replaces the same
# components), and the PackageCode from what the package holds. wixl writes the time of the build into the summary and a
# random PackageCode: it runs under a clock stopped at SOURCE_DATE_EPOCH, and
# msibuild puts the derived PackageCode in.
cmake_minimum_required(VERSION 3.25)
foreach(variable SETTINGS STAGE VERSION OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build-msi.cmake: -D${variable}=... missing")
  endif()
endforeach()
include(${SETTINGS})
if(INSTALL_FROM)
  file(REMOVE_RECURSE ${STAGE})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${STAGE}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(here ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(OUT ${OUT} ABSOLUTE)
set(work ${OUT}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# wixl takes files by paths relative to its folder.
file(COPY ${STAGE}/ DESTINATION ${work}/files)
file(COPY ${ICON} DESTINATION ${work})
get_filename_component(icon_name ${ICON} NAME)
if(NOT icon_name STREQUAL "brenvale.ico")
  message(FATAL_ERROR "build-msi.cmake: the icon is brenvale.ico")
endif()

if(ARCH STREQUAL "x64")
  set(PROGRAM_FILES ProgramFiles64Folder)
  set(win64 yes)
  set(wixl_arch x64)
  set(template "x64;1040")
else()
  set(PROGRAM_FILES ProgramFilesFolder)
  set(win64 no)
  set(wixl_arch x86)
  set(template "Intel;1040")
endif()
# The UpgradeCode, without its braces, is the namespace of every derived GUID.
string(REGEX REPLACE "[{}]" "" namespace "${UPGRADE_CODE}")
string(UUID INSTALL_DIR_GUID NAMESPACE ${namespace} NAME "Component ${ARCH} InstallDir, 32-bit view"
  TYPE SHA1 UPPER)
set(INSTALL_DIR_GUID "{${INSTALL_DIR_GUID}}")

# An id for MSI's tables from a path: letters, digits and underscores.
function(msi_id prefix path out)
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(${out} "${prefix}_${id}" PARENT_SCOPE)
endfunction()

# One component for each file, its file its key path; the two programs'
# Start-menu shortcuts (not advertised) in the components of their exes.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work}/files ${work}/files/*)
list(SORT files)
set(COMPONENT_REFS "")
set(FRAGMENTS "")
set(directories "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  set(directory INSTALLDIR)
  set(parent INSTALLDIR)
  set(walked "")
  if(folder)
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      set(walked "${walked}${part}/")
      msi_id(d "${walked}" directory)
      if(NOT directory IN_LIST directories)
        list(APPEND directories ${directory})
        string(APPEND FRAGMENTS "  <Fragment><DirectoryRef Id=\"${parent}\">"
          "<Directory Id=\"${directory}\" Name=\"${part}\"/></DirectoryRef></Fragment>\n")
      endif()
      set(parent ${directory})
    endforeach()
  endif()
  msi_id(c "${file}" component)
  msi_id(f "${file}" file_id)
  string(UUID guid NAMESPACE ${namespace} NAME "Component ${ARCH} ${file}" TYPE SHA1 UPPER)
  set(shortcut "")
  if(file STREQUAL "brenvale.exe")
    set(shortcut "Brenvale")
  elseif(file STREQUAL "brenvale-carica-sketch-finestra.exe")
    set(shortcut "Carica lo sketch su Arduino")
  endif()
  string(APPEND FRAGMENTS "  <Fragment><DirectoryRef Id=\"${directory}\">\n"
    "    <Component Id=\"${component}\" Guid=\"{${guid}}\" Win64=\"${win64}\">\n"
    "      <File Id=\"${file_id}\" Name=\"${name}\" Source=\"files/${file}\" KeyPath=\"yes\"")
  if(shortcut)
    msi_id(s "${file}" shortcut_id)
    string(APPEND FRAGMENTS ">\n"
      "        <Shortcut Id=\"${shortcut_id}\" Directory=\"ProgramMenuFolder\" Name=\"${shortcut}\"\n"
      "          Target=\"[#${file_id}]\" WorkingDirectory=\"INSTALLDIR\" Advertise=\"no\"/>\n"
      "      </File>\n")
  else()
    string(APPEND FRAGMENTS "/>\n")
  endif()
  string(APPEND FRAGMENTS "    </Component>\n  </DirectoryRef></Fragment>\n")
  string(APPEND COMPONENT_REFS "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
string(STRIP "${COMPONENT_REFS}" COMPONENT_REFS)
set(UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${UNINSTALL_KEY}")
set(SETUP_MESSAGE "Brenvale è già installato su questo computer dal suo programma di \
installazione (setup.exe). Disinstallalo da &quot;App installate&quot; (Windows 11), &quot;App e \
funzionalità&quot; (Windows 10) o &quot;Programmi e funzionalità&quot; (Windows 7, 8 e 8.1), poi \
installa di nuovo questo pacchetto; oppure aggiorna Brenvale con il programma di installazione \
della nuova versione.")
# The ProductCode names this build of the version for the processor: it
# comes from what the package holds (its description, the code itself left
# out, and its files). The same version built again with a file changed is
# then another product, which the Upgrade table's inclusive maximum removes
# first, as it does an older version, so no file of the old build stays;
# the same files give the same code, and a package the same as the one
# installed changes nothing.
set(PRODUCT_CODE "@PRODUCT_CODE@")
file(READ ${here}/brenvale.wxs.in wxs)
string(CONFIGURE "${wxs}" described @ONLY)
string(SHA256 content "${described}")
foreach(file IN LISTS files)
  file(SHA256 ${work}/files/${file} hash)
  string(APPEND content " ${hash}")
endforeach()
string(UUID product_code NAMESPACE ${namespace} NAME "ProductCode ${ARCH} ${VERSION} ${content}"
  TYPE SHA1 UPPER)
string(REPLACE "@PRODUCT_CODE@" "{${product_code}}" described "${described}")
file(WRITE ${work}/brenvale.wxs "${described}")

# The time of the build, stopped at SOURCE_DATE_EPOCH, for the summary and
# the cabinet's file times; the files themselves dated the same.
if(NOT SOURCE_DATE_EPOCH)
  string(TIMESTAMP SOURCE_DATE_EPOCH "%s" UTC)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
string(TIMESTAMP stopped "%Y-%m-%d %H:%M:%S" UTC)
execute_process(COMMAND find ${work}/files -exec touch -h -d @${SOURCE_DATE_EPOCH} {} +
  COMMAND_ERROR_IS_FATAL ANY)
set(clock ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${stopped}")
execute_process(
  COMMAND ${clock} ${WIXL} -a ${wixl_arch} -o ${OUT} brenvale.wxs
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE wixl_output ERROR_VARIABLE wixl_output
  RESULT_VARIABLE wixl_status)
if(NOT wixl_status EQUAL 0)
  message(FATAL_ERROR "wixl failed (${wixl_status}):\n${wixl_output}")
endif()
# What the package holds, less wixl's random PackageCode: its description
# and its files.
file(SHA256 ${work}/brenvale.wxs content)
foreach(file IN LISTS files)
  file(SHA256 ${work}/files/${file} hash)
  string(APPEND content " ${hash}")
endforeach()
string(UUID package_code NAMESPACE ${namespace} NAME "PackageCode ${ARCH} ${VERSION} ${content}"
  TYPE SHA1 UPPER)
# The install there is goes whole before this one installs anything
# (RemoveExistingProducts between InstallValidate and InstallInitialize):
# wixl, which places no action by After=, has put it after InstallFinalize,
# where a rebuilt version's old files would stay.
execute_process(COMMAND ${MSIINFO} export ${OUT} InstallExecuteSequence OUTPUT_VARIABLE sequence
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT sequence MATCHES "\nRemoveExistingProducts\t\t1401\r?\n")
  message(FATAL_ERROR "build-msi.cmake: RemoveExistingProducts is not at 1401, between "
    "InstallValidate and InstallInitialize:\n${sequence}")
endif()
# wixl 0.101 leaves IncludeMaximum out of the Upgrade table (a later one may
# not), and libmsi's SQL has no UPDATE: the table goes out and in again, so that the same version,
# built anew or for the other architecture, is removed too (256 + 512).
execute_process(COMMAND ${MSIINFO} export ${OUT} Upgrade OUTPUT_VARIABLE upgrade
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\t256\t\tBRENVALE_OLDER" "\t768\t\tBRENVALE_OLDER" inclusive "${upgrade}")
if(NOT inclusive MATCHES "\t768\t\tBRENVALE_OLDER")
  message(FATAL_ERROR "build-msi.cmake: no Upgrade row for older versions as expected:\n${upgrade}")
endif()
file(WRITE ${work}/Upgrade.idt "${inclusive}")
execute_process(
  COMMAND ${clock} ${MSIBUILD} ${OUT} -i ${work}/Upgrade.idt
    -s "Brenvale ${VERSION} (${ARCH})" Brenvale "${template}" "{${package_code}}"
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})
