# Where installed programs look for libVantorAPIEx: beside the prefix's library folder, found
# relative to the program itself so that an installed tree can be moved as a whole. Installed to
# the system's library folder, the dynamic loader finds the library anyway and no RUNPATH is set.
# Included before the targets are made, so that every target takes these settings.
include(GNUInstallDirs)

set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  file(RELATIVE_PATH vantor_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${vantor_bin_to_lib}")
endif()
