# The resources that every Windows exe of the project carries, in Italian
# (0x0410): its manifest, its version block and, if given, its icon.
#
#   brenvale_windows_resources(<target>
#     DESCRIPTION <text>        the FileDescription: the name that Task
#                               Manager and Windows' consent prompt show
#     [COMMENTS <text>]         a sentence on what the program does
#     [ICON <file.ico>]         the icon, as the resource named BRENVALE
#     [EXECUTION_LEVEL <level>] asInvoker (the default) or
#                               requireAdministrator
#     [MANIFEST_NAME <name>])   the manifest's assembly name; Brenvale.<target>
#                               by default
#
# The manifest names the build's own processor, declares Windows 7, 8, 8.1
# and 10/11, per-monitor DPI awareness (v2 where the system has it), Common
# Controls 6, and the execution level, with uiAccess="false".
set(BRENVALE_WINDOWS_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

# Windows' side-by-side loader refuses to start a program whose manifest
# names another processor than the exe's own: x86 for the 32-bit builds,
# amd64 for the 64-bit ones.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(BRENVALE_MANIFEST_PROCESSOR x86)
else()
  set(BRENVALE_MANIFEST_PROCESSOR amd64)
endif()

function(brenvale_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 resources ""
    "DESCRIPTION;COMMENTS;ICON;EXECUTION_LEVEL;MANIFEST_NAME" "")
  if(resources_UNPARSED_ARGUMENTS OR NOT resources_DESCRIPTION)
    message(FATAL_ERROR "brenvale_windows_resources(${target} DESCRIPTION ... [COMMENTS ...] "
      "[ICON ...] [EXECUTION_LEVEL ...] [MANIFEST_NAME ...])")
  endif()
  if(NOT resources_EXECUTION_LEVEL)
    set(resources_EXECUTION_LEVEL asInvoker)
  endif()
  if(NOT resources_EXECUTION_LEVEL MATCHES "^(asInvoker|requireAdministrator)$")
    message(FATAL_ERROR "${target}: EXECUTION_LEVEL is asInvoker or requireAdministrator")
  endif()
  if(NOT resources_MANIFEST_NAME)
    set(resources_MANIFEST_NAME Brenvale.${target})
  endif()
  get_target_property(resources_name ${target} OUTPUT_NAME)
  if(NOT resources_name)
    set(resources_name ${target})
  endif()

  set(resources_description "${resources_DESCRIPTION}")
  set(resources_comments "${resources_COMMENTS}")
  set(manifest_name ${resources_MANIFEST_NAME})
  set(manifest_description ${resources_DESCRIPTION})
  if(resources_COMMENTS)
    set(manifest_description "${resources_DESCRIPTION}: ${resources_COMMENTS}")
  endif()
  set(manifest_level ${resources_EXECUTION_LEVEL})
  set(manifest_processor ${BRENVALE_MANIFEST_PROCESSOR})
  set(manifest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(${BRENVALE_WINDOWS_RESOURCES_DIR}/windows.exe.manifest.in ${manifest_file} @ONLY)

  set(resources_icon "")
  if(resources_ICON)
    get_filename_component(icon ${resources_ICON} ABSOLUTE)
    set(resources_icon "BRENVALE ICON \"${icon}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${BRENVALE_WINDOWS_RESOURCES_DIR}/windows_resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${manifest_file};${icon}")
  if(MSVC)
    # The manifest comes from the resource script.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
