"""vantorapiex: fingerprint modules on USB, UDisk and serial links from Python.

A pure-Python package over the library libVantorAPIEx.so.2 (ctypes, no compiler needed)::

    import vantorapiex

    with vantorapiex.open_usb(0) as module:
        if module.wait_for_finger(timeout=10):
            module.gen_char(1)
            print(module.search(1))

Two layers: :mod:`vantorapiex.native` has the library's 49 functions under their C names;
this package's :class:`Module` and functions are the Pythonic one. Failures raise
:class:`ModuleError` subclasses (:mod:`vantorapiex.errors`). The pytest plugin
:mod:`vantorapiex.testing` runs tests against virtual modules.

The library is loaded at the first call, by its SONAME or from ``VANTORAPIEX_LIBRARY``.
"""

from ._loader import LIBRARY_VARIABLE, SONAME, LibraryNotFoundError, library_path
from ._version import __version__
from .codes import DEVICE_SERIAL, DEVICE_UDISK, DEVICE_USB, ResultCode, code_name
from .errors import (BurnError, CanceledError, ConfirmationError, EnrollError, FlashError,
                     ImageError, LibraryArgumentError, LibraryFileError, LibraryMemoryError,
                     LinkError, MergeError, ModuleBusyError, ModuleClosedError, ModuleError,
                     NoFingerError, NoMatchError, NotFoundError, PacketError, PageError,
                     PasswordError, RegisterError, TransferError, error_class, result_text)
from .files import write_file_atomically
from .image import FULL_BYTES, HEIGHT, PACKED_BYTES, WIDTH, Image
from .module import (DEFAULT_ADDRESS, Link, Module, devices, open_module, open_serial,
                     open_udisk, open_usb, port_path, save_bmp, set_template_length,
                     show_image, template_length)
from .results import Devices, InfoPage, MatchResult, ParameterTable, SearchResult

__all__ = [
    "__version__", "SONAME", "LIBRARY_VARIABLE", "LibraryNotFoundError", "library_path",
    "ResultCode", "code_name", "DEVICE_USB", "DEVICE_SERIAL", "DEVICE_UDISK",
    "ModuleError", "LinkError", "LibraryArgumentError", "LibraryFileError",
    "LibraryMemoryError", "CanceledError", "ConfirmationError", "PacketError", "NoFingerError",
    "ImageError",
    "NoMatchError", "NotFoundError", "MergeError", "PageError", "TransferError", "FlashError",
    "PasswordError", "RegisterError", "EnrollError", "BurnError", "ModuleBusyError",
    "ModuleClosedError", "error_class", "result_text",
    "write_file_atomically", "Image", "WIDTH", "HEIGHT", "FULL_BYTES", "PACKED_BYTES",
    "Module", "Link", "DEFAULT_ADDRESS", "open_usb", "open_serial", "open_udisk", "open_module",
    "devices", "port_path",
    "template_length", "set_template_length", "save_bmp", "show_image",
    "Devices", "InfoPage", "MatchResult", "ParameterTable", "SearchResult",
]
