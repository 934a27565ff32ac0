"""The thin layer: the library's 49 functions, its extensions PSGetPortPath and PSCancel, the
two that tell why a link failed (PSGetLastSystemError, PSGetLastErrorText) and the two that send
any command or frame (PSRawCommand, PSRawFrame) under their C names, for code ported from C.

Every function takes and returns what the C function does: a handle (:data:`DeviceHandle`),
the module address as an int, ints for values, and ctypes objects for pointers: pass
``ctypes.byref(c_int())`` for an ``int *``, a ``ctypes.create_string_buffer(n)`` (or a
``(ctypes.c_ubyte * n)()`` array, or ``bytes`` for a ``const`` buffer) for byte buffers, and
``bytes`` (or a ``str``, encoded with the file-system encoding) for paths. The result is the
result code, except for :func:`PSErr2Str`, which returns the text as ``str``.

The library is loaded at the first call (see :mod:`vantorapiex._loader`). Calls on one handle
must not overlap; the library takes no locks (the Pythonic :class:`vantorapiex.Module` enforces
that rule).
"""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, Union

from ._loader import library

__all__ = [
    "DeviceHandle", "Pointer", "Path",
    "PSOpenDeviceEx", "PSCloseDeviceEx", "PSGetUSBDevNum", "PSGetUDiskNum",
    "PSGetImage", "PSGetImage_Enroll", "PSGenChar", "PSMatch", "PSSearch", "PSHighSpeedSearch",
    "PSRegModule", "PSStoreChar", "PSLoadChar", "PSDelChar", "PSEmpty", "PSWriteReg",
    "PSSetBaud", "PSSetSecurLevel", "PSSetPacketSize", "PSReadParTable", "PSEnroll",
    "PSIdentify", "PSSetPwd", "PSVfyPwd", "PSGetRandomData", "PSSetChipAddr", "PSPortControl",
    "PSGenBinImage", "PSTemplateNum", "PSReadIndexTable", "PSGetCharLen", "PSSetCharLen",
    "PSUpChar", "PSDownChar", "PSUpChar2File", "PSDownCharFromFile", "PSUpImage",
    "PSDownImage", "PSReadInfPage", "PSWriteInfo", "PSReadInfo", "PSImgData2BMP",
    "PSGetImgDataFromBMP", "PSFingerData2BMPData", "PSShowFingerData", "PSErr2Str",
    "PSBurnCode", "PSUpdatOnline", "PSDoUserDefine", "PSGetPortPath",
    "PSGetLastSystemError", "PSGetLastErrorText", "PSCancel",
    "PSRawCommand", "PSRawFrame",
]

#: The handle of one open link (``void *``); ``DeviceHandle()`` is the null handle to pass
#: by reference to :func:`PSOpenDeviceEx`.
DeviceHandle = ctypes.c_void_p
#: Anything ctypes passes as a pointer: ``ctypes.byref(...)``, a ctypes array or pointer,
#: ``bytes`` for a ``const`` buffer, or ``None`` for NULL.
Pointer = Any
#: A file path: ``str`` (encoded with the file-system encoding) or ``bytes``.
Path = Union[str, bytes, "os.PathLike[str]"]

_int = ctypes.c_int
_uint = ctypes.c_uint
_ptr = ctypes.c_void_p
_int_ptr = ctypes.POINTER(ctypes.c_int)
_path = ctypes.c_char_p
_H = DeviceHandle

# Result type and argument types of every function, as the header declares them.
_PROTOTYPES: dict[str, tuple[Any, list[Any]]] = {
    "PSOpenDeviceEx": (_int, [ctypes.POINTER(_H), _int, _int, _int, _int, _int]),
    "PSCloseDeviceEx": (_int, [_H]),
    "PSGetUSBDevNum": (_int, [_int_ptr]),
    "PSGetUDiskNum": (_int, [_int_ptr]),
    "PSGetPortPath": (_int, [_H, _int, _int, _ptr, _int]),
    "PSCancel": (_int, [_H]),
    "PSGetImage": (_int, [_H, _uint]),
    "PSGetImage_Enroll": (_int, [_H, _uint]),
    "PSGenChar": (_int, [_H, _uint, _int]),
    "PSMatch": (_int, [_H, _uint, _int_ptr]),
    "PSSearch": (_int, [_H, _uint, _int, _int, _int, _int_ptr, _int_ptr]),
    "PSHighSpeedSearch": (_int, [_H, _uint, _int, _int, _int, _int_ptr, _int_ptr]),
    "PSRegModule": (_int, [_H, _uint]),
    "PSStoreChar": (_int, [_H, _uint, _int, _int]),
    "PSLoadChar": (_int, [_H, _uint, _int, _int]),
    "PSDelChar": (_int, [_H, _uint, _int, _int]),
    "PSEmpty": (_int, [_H, _uint]),
    "PSWriteReg": (_int, [_H, _uint, _int, _int]),
    "PSSetBaud": (_int, [_H, _uint, _int]),
    "PSSetSecurLevel": (_int, [_H, _uint, _int]),
    "PSSetPacketSize": (_int, [_H, _uint, _int]),
    "PSReadParTable": (_int, [_H, _uint, _ptr]),
    "PSEnroll": (_int, [_H, _uint, _int_ptr]),
    "PSIdentify": (_int, [_H, _uint, _int_ptr]),
    "PSSetPwd": (_int, [_H, _uint, _ptr]),
    "PSVfyPwd": (_int, [_H, _uint, _ptr]),
    "PSGetRandomData": (_int, [_H, _uint, _ptr]),
    "PSSetChipAddr": (_int, [_H, _uint, _ptr]),
    "PSPortControl": (_int, [_H, _uint, _int]),
    "PSGenBinImage": (_int, [_H, _uint, _int]),
    "PSTemplateNum": (_int, [_H, _uint, _int_ptr]),
    "PSReadIndexTable": (_int, [_H, _uint, _int, _ptr]),
    "PSGetCharLen": (_int, [_int_ptr]),
    "PSSetCharLen": (_int, [_int]),
    "PSUpChar": (_int, [_H, _uint, _int, _ptr, _int_ptr]),
    "PSDownChar": (_int, [_H, _uint, _int, _ptr, _int]),
    "PSUpChar2File": (_int, [_H, _uint, _int, _path]),
    "PSDownCharFromFile": (_int, [_H, _uint, _int, _path]),
    "PSUpImage": (_int, [_H, _uint, _ptr, _int_ptr]),
    "PSDownImage": (_int, [_H, _uint, _ptr, _int]),
    "PSReadInfPage": (_int, [_H, _uint, _ptr]),
    "PSWriteInfo": (_int, [_H, _uint, _int, _ptr]),
    "PSReadInfo": (_int, [_H, _uint, _int, _ptr]),
    "PSImgData2BMP": (_int, [_ptr, _path]),
    "PSGetImgDataFromBMP": (_int, [_H, _path, _ptr, _int_ptr]),
    "PSFingerData2BMPData": (_int, [_ptr, _ptr, _int_ptr]),
    "PSShowFingerData": (_int, [_ptr, _ptr]),
    "PSErr2Str": (ctypes.c_char_p, [_int]),
    "PSBurnCode": (_int, [_H, _uint, _int, _ptr, _int]),
    "PSUpdatOnline": (_int, [_H, _uint, _ptr, _int]),
    "PSDoUserDefine": (_int, [_H, _uint, _int, _int]),
    "PSGetLastSystemError": (_int, []),
    "PSGetLastErrorText": (ctypes.c_char_p, []),
    "PSRawCommand": (_int, [_H, _uint, _int, _ptr, _int, _ptr, _int, _int_ptr, _int]),
    "PSRawFrame": (_int, [_H, _ptr, _int, _ptr, _int, _int_ptr, _int]),
}

_bound: dict[str, Callable[..., Any]] = {}


def _bind() -> dict[str, Callable[..., Any]]:
    """Declares every prototype on the loaded library (once)."""
    if not _bound:
        lib = library()
        table = {}
        for name, (result, arguments) in _PROTOTYPES.items():
            function = getattr(lib, name)
            function.restype = result
            function.argtypes = arguments
            table[name] = function
        _bound.update(table)
    return _bound


def _p(path: Path) -> bytes:
    return os.fsencode(path)


def _f(name: str) -> Callable[..., int]:
    return (_bound or _bind())[name]


def PSOpenDeviceEx(handle: Pointer, deviceType: int, portNumber: int, portParameter: int,
                   packetSizeCode: int, deviceIndex: int) -> int:
    """Opens a module (0 USB, 1 serial, 2 UDisk); ``handle`` is ``byref(DeviceHandle())``."""
    return _f("PSOpenDeviceEx")(handle, deviceType, portNumber, portParameter, packetSizeCode,
                                deviceIndex)


def PSCloseDeviceEx(handle: DeviceHandle) -> int:
    """Closes every channel of the link and frees the handle."""
    return _f("PSCloseDeviceEx")(handle)


def PSGetUSBDevNum(count: Pointer) -> int:
    """Stores the number of USB modules present in ``count`` (``byref(c_int())``)."""
    return _f("PSGetUSBDevNum")(count)


def PSGetUDiskNum(count: Pointer) -> int:
    """Stores the number of UDisk modules present in ``count``."""
    return _f("PSGetUDiskNum")(count)


def PSGetPortPath(h: DeviceHandle | None, device_type: int, device_index: int, path: Pointer,
                  size: int) -> int:
    """Writes where a USB or UDisk module is attached into ``path``
    (``ctypes.create_string_buffer(size)``): its USB port path ("1-1.4"), a virtual module's
    socket path. With ``h`` None: module ``device_index`` of ``device_type``; else the module
    the handle has open."""
    return _f("PSGetPortPath")(h, device_type, device_index, path, size)


def PSCancel(h: DeviceHandle) -> int:
    """Ends the transfer running on ``h`` in another thread before its next packet; that call
    returns -10. May be called while another thread is inside a call on ``h``."""
    return _f("PSCancel")(h)


def PSGetImage(h: DeviceHandle, addr: int) -> int:
    """Captures an image into the image buffer; 2 = no finger."""
    return _f("PSGetImage")(h, addr)


def PSGetImage_Enroll(h: DeviceHandle, addr: int) -> int:
    """Captures an image for enrollment; results as PSGetImage."""
    return _f("PSGetImage_Enroll")(h, addr)


def PSGenChar(h: DeviceHandle, addr: int, bufferId: int) -> int:
    """Extracts the features of the image buffer into character buffer ``bufferId``."""
    return _f("PSGenChar")(h, addr, bufferId)


def PSMatch(h: DeviceHandle, addr: int, score: Pointer) -> int:
    """Compares character buffers 1 and 2; ``score`` (may be None) gets the score."""
    return _f("PSMatch")(h, addr, score)


def PSSearch(h: DeviceHandle, addr: int, bufferId: int, startPage: int, pageCount: int,
             pageId: Pointer, score: Pointer) -> int:
    """Searches the library for buffer ``bufferId``; ``pageId`` and ``score`` get the best."""
    return _f("PSSearch")(h, addr, bufferId, startPage, pageCount, pageId, score)


def PSHighSpeedSearch(h: DeviceHandle, addr: int, bufferId: int, startPage: int, pageCount: int,
                      pageId: Pointer, score: Pointer) -> int:
    """As PSSearch, with the module's high-speed search."""
    return _f("PSHighSpeedSearch")(h, addr, bufferId, startPage, pageCount, pageId, score)


def PSRegModule(h: DeviceHandle, addr: int) -> int:
    """Merges the character buffers into one template."""
    return _f("PSRegModule")(h, addr)


def PSStoreChar(h: DeviceHandle, addr: int, bufferId: int, pageId: int) -> int:
    """Stores character buffer ``bufferId`` at library page ``pageId``."""
    return _f("PSStoreChar")(h, addr, bufferId, pageId)


def PSLoadChar(h: DeviceHandle, addr: int, bufferId: int, pageId: int) -> int:
    """Loads library page ``pageId`` into character buffer ``bufferId``."""
    return _f("PSLoadChar")(h, addr, bufferId, pageId)


def PSDelChar(h: DeviceHandle, addr: int, startPage: int, count: int) -> int:
    """Deletes ``count`` templates from ``startPage`` on."""
    return _f("PSDelChar")(h, addr, startPage, count)


def PSEmpty(h: DeviceHandle, addr: int) -> int:
    """Deletes every template of the library."""
    return _f("PSEmpty")(h, addr)


def PSWriteReg(h: DeviceHandle, addr: int, reg: int, value: int) -> int:
    """Writes ``value`` into module register ``reg``."""
    return _f("PSWriteReg")(h, addr, reg, value)


def PSSetBaud(h: DeviceHandle, addr: int, baudMultiple: int) -> int:
    """Sets the module's baud rate to ``baudMultiple`` x 9600."""
    return _f("PSSetBaud")(h, addr, baudMultiple)


def PSSetSecurLevel(h: DeviceHandle, addr: int, level: int) -> int:
    """Sets the module's security level 1..5."""
    return _f("PSSetSecurLevel")(h, addr, level)


def PSSetPacketSize(h: DeviceHandle, addr: int, packetSizeCode: int) -> int:
    """Sets the module's packet-size code 0..3; on success the handle uses that size."""
    return _f("PSSetPacketSize")(h, addr, packetSizeCode)


def PSReadParTable(h: DeviceHandle, addr: int, table16: Pointer) -> int:
    """Reads the 16-byte parameter table into ``table16``."""
    return _f("PSReadParTable")(h, addr, table16)


def PSEnroll(h: DeviceHandle, addr: int, pageId: Pointer) -> int:
    """Runs the module's own enrollment; ``pageId`` gets the page it stored."""
    return _f("PSEnroll")(h, addr, pageId)


def PSIdentify(h: DeviceHandle, addr: int, pageId: Pointer) -> int:
    """Runs the module's own identification; ``pageId`` gets the page found."""
    return _f("PSIdentify")(h, addr, pageId)


def PSSetPwd(h: DeviceHandle, addr: int, password4: Pointer) -> int:
    """Sets the module password to the 4 bytes ``password4``."""
    return _f("PSSetPwd")(h, addr, password4)


def PSVfyPwd(h: DeviceHandle, addr: int, password4: Pointer) -> int:
    """Checks the module password; 0 when it matches."""
    return _f("PSVfyPwd")(h, addr, password4)


def PSGetRandomData(h: DeviceHandle, addr: int, random4: Pointer) -> int:
    """Reads a 4-byte random number into ``random4``."""
    return _f("PSGetRandomData")(h, addr, random4)


def PSSetChipAddr(h: DeviceHandle, addr: int, newAddress4: Pointer) -> int:
    """Gives the module the new address ``newAddress4`` (4 bytes, array order)."""
    return _f("PSSetChipAddr")(h, addr, newAddress4)


def PSPortControl(h: DeviceHandle, addr: int, value: int) -> int:
    """Sends the port-control command with one value byte."""
    return _f("PSPortControl")(h, addr, value)


def PSGenBinImage(h: DeviceHandle, addr: int, value: int) -> int:
    """Asks the module to make a binary image of the image buffer."""
    return _f("PSGenBinImage")(h, addr, value)


def PSTemplateNum(h: DeviceHandle, addr: int, count: Pointer) -> int:
    """Stores the number of templates in the library in ``count``."""
    return _f("PSTemplateNum")(h, addr, count)


def PSReadIndexTable(h: DeviceHandle, addr: int, page: int, table32: Pointer) -> int:
    """Reads index page ``page`` (32 bytes, one bit a library page) into ``table32``."""
    return _f("PSReadIndexTable")(h, addr, page, table32)


def PSGetCharLen(length: Pointer) -> int:
    """Stores the template length of USB/UDisk template transfers in ``length``."""
    return _f("PSGetCharLen")(length)


def PSSetCharLen(length: int) -> int:
    """Sets the template length of USB/UDisk template transfers (512 or 1024)."""
    return _f("PSSetCharLen")(length)


def PSUpChar(h: DeviceHandle, addr: int, bufferId: int, data: Pointer, length: Pointer) -> int:
    """Uploads character buffer ``bufferId`` into ``data`` (2048 bytes of room)."""
    return _f("PSUpChar")(h, addr, bufferId, data, length)


def PSDownChar(h: DeviceHandle, addr: int, bufferId: int, data: Pointer, length: int) -> int:
    """Downloads ``length`` template bytes into character buffer ``bufferId``."""
    return _f("PSDownChar")(h, addr, bufferId, data, length)


def PSUpChar2File(h: DeviceHandle, addr: int, bufferId: int, path: Path) -> int:
    """Uploads character buffer ``bufferId`` into the file at ``path``."""
    return _f("PSUpChar2File")(h, addr, bufferId, _p(path))


def PSDownCharFromFile(h: DeviceHandle, addr: int, bufferId: int, path: Path) -> int:
    """Downloads the template file at ``path`` into buffer ``bufferId``."""
    return _f("PSDownCharFromFile")(h, addr, bufferId, _p(path))


def PSUpImage(h: DeviceHandle, addr: int, image: Pointer, length: Pointer) -> int:
    """Uploads the image buffer into ``image`` (73,728 bytes of room)."""
    return _f("PSUpImage")(h, addr, image, length)


def PSDownImage(h: DeviceHandle, addr: int, image: Pointer, length: int) -> int:
    """Downloads an image into the module's image buffer."""
    return _f("PSDownImage")(h, addr, image, length)


def PSReadInfPage(h: DeviceHandle, addr: int, page512: Pointer) -> int:
    """Reads the 512-byte information page into ``page512``."""
    return _f("PSReadInfPage")(h, addr, page512)


def PSWriteInfo(h: DeviceHandle, addr: int, page: int, data32: Pointer) -> int:
    """Writes 32 bytes into notepad page ``page``."""
    return _f("PSWriteInfo")(h, addr, page, data32)


def PSReadInfo(h: DeviceHandle, addr: int, page: int, data32: Pointer) -> int:
    """Reads notepad page ``page`` into ``data32``."""
    return _f("PSReadInfo")(h, addr, page, data32)


def PSImgData2BMP(image: Pointer, path: Path) -> int:
    """Writes an uploaded image (layout of the link kind last opened) as a BMP file."""
    return _f("PSImgData2BMP")(image, _p(path))


def PSGetImgDataFromBMP(h: DeviceHandle, path: Path, image: Pointer, length: Pointer) -> int:
    """Reads the pixels of a BMP file into ``image`` for download on ``h``'s link."""
    return _f("PSGetImgDataFromBMP")(h, _p(path), image, length)


def PSFingerData2BMPData(image: Pointer, bmp: Pointer, length: Pointer) -> int:
    """Builds the BMP of a full image in ``bmp``; with a None buffer stores the size needed."""
    return _f("PSFingerData2BMPData")(image, bmp, length)


def PSShowFingerData(window: Pointer, image: Pointer) -> int:
    """Draws a full image into the X11 window whose id the pointer ``window`` carries (an int)."""
    return _f("PSShowFingerData")(window, image)


def PSErr2Str(code: int) -> str:
    """The text of a result code in the system language (decoded from UTF-8)."""
    text: bytes | None = _f("PSErr2Str")(code)  # type: ignore[assignment]
    return (text or b"").decode("utf-8", "replace")


def PSBurnCode(h: DeviceHandle, addr: int, mode: int, code: Pointer, length: int) -> int:
    """Burns a code image (its bytes swapped in pairs in place) into the module."""
    return _f("PSBurnCode")(h, addr, mode, code, length)


def PSUpdatOnline(h: DeviceHandle, addr: int, code: Pointer, length: int) -> int:
    """Starts the online update: PSBurnCode with mode 1."""
    return _f("PSUpdatOnline")(h, addr, code, length)


def PSDoUserDefine(h: DeviceHandle, addr: int, first: int, second: int) -> int:
    """Sends the user-defined instruction with its two parameter bytes."""
    return _f("PSDoUserDefine")(h, addr, first, second)


def PSGetLastSystemError() -> int:
    """The errno value of the last link failure on this thread (0 when none): why the last
    PSOpenDeviceEx failed, or why an open link failed later."""
    return _f("PSGetLastSystemError")()


def PSGetLastErrorText() -> str:
    """The last link failure on this thread as an English text ("open /dev/ttyUSB0: Permission
    denied"); "" when none."""
    text: bytes | None = _f("PSGetLastErrorText")()  # type: ignore[assignment]
    return (text or b"").decode("utf-8", "replace")


def PSRawCommand(h: DeviceHandle, addr: int, instruction: int, params: Pointer,
                 paramCount: int, answer: Pointer, answerSize: int, answerLength: Pointer,
                 timeoutMs: int) -> int:
    """Sends any instruction with its parameter bytes (frame and checksum built by the library)
    and copies the answer's payload (code, then return values) into ``answer``."""
    return _f("PSRawCommand")(h, addr, instruction, params, paramCount, answer, answerSize,
                              answerLength, timeoutMs)


def PSRawFrame(h: DeviceHandle, frame: Pointer, frameLength: int, answer: Pointer,
               answerSize: int, answerLength: Pointer, timeoutMs: int) -> int:
    """Sends the bytes of ``frame`` exactly as given and copies the answer's payload into
    ``answer``, as :func:`PSRawCommand` does."""
    return _f("PSRawFrame")(h, frame, frameLength, answer, answerSize, answerLength, timeoutMs)
