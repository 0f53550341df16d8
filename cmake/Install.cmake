# Where `cmake --install` puts things (the usual places of a Debian system):
#   bin/                         the programs and tools
#   lib/<arch>/vantrel/          tunelib, the component servers, tuneres and
#                                the platform libraries: private to the programs
#   share/vantrel/               page templates and the skin
#   share/applications, icons, metainfo, man: the desktop's files
# Included before the targets are made, so that they all get the run path.
include(GNUInstallDirs)
set(VANTREL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vantrel)
set(VANTREL_DATADIR ${CMAKE_INSTALL_DATADIR}/vantrel)
set(VANTREL_FULL_PRIVATE_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR}/vantrel)
set(VANTREL_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vantrel)
# Programs find the private folder relative to themselves; the libraries in
# it find each other beside themselves (vantrel_set_library_run_paths). One
# entry each: the loader looks for every library in every entry.
file(RELATIVE_PATH _vantrel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${VANTREL_FULL_PRIVATE_LIBDIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${_vantrel_bin_to_lib}")

# The build tree runs with that same run path, so that installing copies the
# files as they are. (Rewriting a run path at install needs room for the
# longer one, which CMake leaves as empty entries, and an empty entry means
# the current folder: every library load would look there first, and a
# library planted there would be loaded.) A link in the build tree stands
# for the private folder and leads to the folder the libraries are built in.
cmake_path(ABSOLUTE_PATH _vantrel_bin_to_lib BASE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} NORMALIZE
           OUTPUT_VARIABLE _vantrel_mirror)
cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${_vantrel_mirror} NORMALIZE _vantrel_mirror_inside)
if(_vantrel_mirror_inside AND (NOT IS_DIRECTORY ${_vantrel_mirror} OR IS_SYMLINK ${_vantrel_mirror}))
  cmake_path(GET _vantrel_mirror PARENT_PATH _vantrel_mirror_parent)
  file(RELATIVE_PATH _vantrel_mirror_target ${_vantrel_mirror_parent} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  if(_vantrel_mirror_target STREQUAL "")
    set(_vantrel_mirror_target .)
  endif()
  file(MAKE_DIRECTORY ${_vantrel_mirror_parent})
  file(REMOVE ${_vantrel_mirror})
  file(CREATE_LINK ${_vantrel_mirror_target} ${_vantrel_mirror} RESULT _vantrel_mirror_result SYMBOLIC)
  if(_vantrel_mirror_result EQUAL 0)
    set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
  endif()
endif()

# Libraries find each other beside themselves: from the private folder the
# programs' entry points nowhere, and the loader would look there (in some
# ten subfolders) for every library another library needs. Called once every
# target exists.
function(vantrel_set_library_run_paths folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    vantrel_set_library_run_paths(${subfolder})
  endforeach()
endfunction()
