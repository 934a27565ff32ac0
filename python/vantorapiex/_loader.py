"""Finds and loads libVantorAPIEx once, on first use.

The installed library is found by its SONAME through the dynamic loader. ``VANTORAPIEX_LIBRARY``
names another file instead (a build tree's ``build/api/libVantorAPIEx.so.2``).
"""

from __future__ import annotations

import ctypes
import os
import threading

SONAME = "libVantorAPIEx.so.2"
LIBRARY_VARIABLE = "VANTORAPIEX_LIBRARY"

_loaded: ctypes.CDLL | None = None
_loading = threading.Lock()


class LibraryNotFoundError(OSError):
    """The library could not be loaded (not installed, or a wrong ``VANTORAPIEX_LIBRARY``)."""


def library_path() -> str:
    """What will be loaded: ``VANTORAPIEX_LIBRARY`` when set, else the SONAME."""
    return os.environ.get(LIBRARY_VARIABLE) or SONAME


def library() -> ctypes.CDLL:
    """The loaded library; loads it on the first call."""
    global _loaded
    if _loaded is not None:
        return _loaded
    with _loading:
        if _loaded is None:
            path = library_path()
            try:
                _loaded = ctypes.CDLL(path)
            except OSError as error:
                raise LibraryNotFoundError(
                    f"cannot load {path}: {error} (install libvantorapiex2, or set "
                    f"{LIBRARY_VARIABLE} to the library file)") from error
        return _loaded
