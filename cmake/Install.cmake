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
# it find each other beside themselves.
file(RELATIVE_PATH _vantrel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${VANTREL_FULL_PRIVATE_LIBDIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${_vantrel_bin_to_lib};$ORIGIN")
