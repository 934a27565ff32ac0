# The Debian package python3-vantorapiex: the pure-Python package (install component `python`,
# see python/CMakeLists.txt), one for every architecture, on the library of the same version.
set(vantor_package_python python3-vantorapiex)
list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${vantor_package_python})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.11)")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pil, python3-numpy, python3-pytest, vmodule")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python access to fingerprint modules
vantorapiex reaches fingerprint modules on serial ports, USB and USB mass
storage from Python through libVantorAPIEx: every function of the library under
its C name, and a Module object with methods, dataclass results, images and
one exception hierarchy of the result codes. Its pytest plugin starts virtual
modules (the vmodule package) so that station tests run without hardware.")
