# Debian packages of the install components (cpack -G DEB, see scripts/package). Dependencies
# on other Debian packages are computed from the binaries (dpkg-shlibdeps); the packages of this
# project depend on each other at exactly the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME printbench)
set(CPACK_PACKAGE_VENDOR "PrintBench")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VANTOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "")
# The programs and the library go stripped into their packages and their debugging symbols into
# -dbgsym packages beside them (CPack splits them by build ID; the build has -g).
set(CPACK_STRIP_FILES OFF)
foreach(component LIBRARY CLI VMODULE PRINTBENCH PLOTS)
  set(CPACK_DEBIAN_${component}_DEBUGINFO_PACKAGE ON)
endforeach()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE printbench)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The programs' own library comes from this build; the dependency on its package is the
# component dependency below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/api)

set(CPACK_COMPONENTS_ALL library dev cli vmodule)
if(TARGET PrintBench)
  list(APPEND CPACK_COMPONENTS_ALL printbench)
endif()
if(TARGET printbench-plots)
  list(APPEND CPACK_COMPONENTS_ALL plots)
endif()

# Package names, sections, dependencies among the components, descriptions.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${vantor_package_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The symbols file (and the shlibs file with the version) lets other packages depend on the
# library; the trigger updates the loader's cache when it is installed or removed, so the package
# needs no maintainer scripts (scripts/package drops the ldconfig calls CPack writes).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers
                                               ${CMAKE_CURRENT_SOURCE_DIR}/debian/symbols)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "access library for fingerprint modules
libVantorAPIEx opens fingerprint modules on serial ports, USB (libusb) and USB
mass storage (SCSI generic), and speaks their packet protocol: capture, feature
extraction, enrollment, matching and search, the template library, template
and image transfers, BMP files, the notepad and firmware updates. Every result
code has a Chinese and an English text.
.
This package holds the shared library and a udev rule that gives the user at
the seat access to the USB and UDisk modules it names.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${vantor_package_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS library)
set(CPACK_COMPONENT_DEV_DESCRIPTION "access library for fingerprint modules - development files
libVantorAPIEx opens fingerprint modules on serial ports, USB and USB mass
storage and speaks their packet protocol.
.
This package holds the C header, the pkg-config file VantorAPIEx.pc and the
CMake package VantorAPIEx (imported target VantorAPIEx::VantorAPIEx).")

set(CPACK_DEBIAN_PRINTBENCH_PACKAGE_NAME ${vantor_package_printbench})
set(CPACK_DEBIAN_PRINTBENCH_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_PRINTBENCH_DEPENDS library)
# Qt's X11 platform plugin comes with libqt6gui6. The dialog's captions were fitted to Arial's
# metrics (Liberation Sans has them) and the Chinese texts need a Chinese face.
set(CPACK_DEBIAN_PRINTBENCH_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-wqy-microhei")
set(CPACK_COMPONENT_PRINTBENCH_DESCRIPTION "test bench for fingerprint modules
PrintBench is a desktop program in Chinese or English that opens fingerprint
modules over USB, USB mass storage or a serial port and exercises every
function of a module from one dialog: images, enrollment, matching and
search, the template library and its files, the notepad, module settings,
sample collection and image conversion.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${vantor_package_cli})
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_CLI_DEPENDS library)
set(CPACK_COMPONENT_CLI_DESCRIPTION "fingerprint module bench for scripts and production lines
printbench-cli offers the functions of the PrintBench test bench on the
command line: it finds and opens a fingerprint module, checks its password
and captures, enrolls, matches, searches, lists and moves templates, reads and
writes the notepad, changes settings and burns firmware, with JSON output and
exit statuses that carry the module's result code.")

# Every run of test, evaluate and burn is recorded in a SQLite file; the program loads SQLite
# when it first opens one (sqlite3_changes64 is from 3.37), so the dependency is named here.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.37)")
# The plots of `evaluate --out` are optional: a station without a desktop leaves them out. So is
# libpq, loaded only when a line's results server is used.
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "${vantor_package_plots}, libpq5")

set(CPACK_DEBIAN_PLOTS_PACKAGE_NAME ${vantor_package_plots})
set(CPACK_DEBIAN_PLOTS_PACKAGE_SECTION electronics)
# It reads reports back with the evaluation code, which is linked to the access library.
set(CPACK_COMPONENT_PLOTS_DEPENDS library)
set(CPACK_DEBIAN_PLOTS_PACKAGE_ENHANCES ${vantor_package_cli})
set(CPACK_COMPONENT_PLOTS_DESCRIPTION "plots of printbench-cli's matching evaluation
printbench-plots draws the plots of a report folder that printbench-cli
evaluate --out wrote: the DET curve, the genuine and impostor score histograms
and the error rates against the threshold, as PNG images shown by the report's
page. printbench-cli runs it when it is installed; without it the report has
the figures and scores only. It draws offscreen (Qt Charts), without a
display.")

set(CPACK_DEBIAN_VMODULE_PACKAGE_NAME ${vantor_package_vmodule})
set(CPACK_DEBIAN_VMODULE_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_VMODULE_DESCRIPTION "virtual fingerprint module for tests and demonstrations
vmodule behaves like a fingerprint module on a pseudo-terminal and on virtual
USB and USB mass storage sockets, with synthetic fingerprints, a template
library kept in a state file and a control socket that places fingers and
injects faults, so that programs on libVantorAPIEx run without hardware.")

include(${CMAKE_CURRENT_LIST_DIR}/python_package.cmake)

include(CPack)
