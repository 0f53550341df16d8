# The one version of the project, set by project() in the top CMakeLists.txt.
#
# vantrel_version (interface library): the header vantrel_version.h with the
# version as macros, for code that needs the number itself (the CDDB hello).
#
# vantrel_version_resource(target [DESCRIPTION text]): compiles a version
# block into the module, read back at run time by CFileVersionInfo from the
# module's file (the ELF section ".vantrel.version").
set(VANTREL_VERSION_TWEAK 0)
if(PROJECT_VERSION_TWEAK)
  set(VANTREL_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
set(VANTREL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${VANTREL_VERSION_TWEAK}")
set(VANTREL_SPECIAL_BUILD "" CACHE STRING "Text of the version block's SpecialBuild value (empty: none)")

set(_vantrel_generated ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantrel_version.h.in ${_vantrel_generated}/vantrel_version.h @ONLY)
add_library(vantrel_version INTERFACE)
target_include_directories(vantrel_version INTERFACE ${_vantrel_generated})

function(vantrel_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  set(VANTREL_FILE_DESCRIPTION "${V_DESCRIPTION}")
  if(NOT VANTREL_FILE_DESCRIPTION)
    set(VANTREL_FILE_DESCRIPTION "${target}")
  endif()
  set(VANTREL_INTERNAL_NAME "${target}")
  if(VANTREL_SPECIAL_BUILD)
    set(VANTREL_SPECIAL_BUILD_LINE "\"\\\\StringFileInfo\\\\040904b0\\\\SpecialBuild=${VANTREL_SPECIAL_BUILD}\\n\"")
  else()
    set(VANTREL_SPECIAL_BUILD_LINE "")
  endif()
  set(out ${_vantrel_generated}/version_resource_${target}.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.c.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
