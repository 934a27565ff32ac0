"""The Pythonic layer: :class:`Module`, one open link to one module, and the ways to open one.

Thread rule: the library takes no locks and calls on one handle must not overlap. A Module
enforces that: while one thread is inside a method, a call from another thread raises
:class:`ModuleBusyError` at once instead of waiting (a call never blocks on another thread's
call, so a stuck operation shows up as an error rather than as a hang). The same thread may
call again from inside (a progress callback, for example). Different Modules are independent
and may be used from different threads at the same time.
"""

from __future__ import annotations

import ctypes
import enum
import functools
import os
import threading
import time
import types
import warnings
from typing import Callable, Concatenate, ParamSpec, TypeVar

from . import native, serial_ports
from .codes import DEVICE_USB, ResultCode
from .errors import ModuleBusyError, ModuleClosedError, check, error_for
from .image import FULL_BYTES, PACKED_BYTES, Image, expand_packed, pack_full, reverse_rows
from .results import (INFO_PAGE_BYTES, PARAMETER_TABLE_BYTES, Devices, InfoPage, MatchResult,
                      ParameterTable, SearchResult)

DEFAULT_ADDRESS = 0xFFFFFFFF
DEFAULT_BAUD = 57600
BAUD_UNIT = 9600
DEFAULT_PACKET_SIZE = 128
PACKET_SIZES = (32, 64, 128, 256)
BAUD_MULTIPLES = (1, 2, 4, 6, 12)
SECURITY_LEVELS = range(1, 6)
TEMPLATE_BYTES = 2048
NOTEPAD_PAGES = 16
NOTEPAD_BYTES = 32
INDEX_PAGE_BYTES = 32
PAGES_PER_INDEX_PAGE = INDEX_PAGE_BYTES * 8
WORD_BYTES = 4
BUFFERS = (1, 2, 3)
#: Registers of write_register.
REGISTER_BAUD, REGISTER_SECURITY_LEVEL, REGISTER_PACKET_SIZE = 4, 5, 6
#: How often wait_for_finger asks, and how often burn reports that it is still running.
POLL_INTERVAL = 0.05
BURN_PROGRESS_INTERVAL = 0.25
BURN_MODE_BURN = 0

P = ParamSpec("P")
R = TypeVar("R")

# Opens take one lock: the serial path borrows an environment variable, and the library keeps
# the link kind last opened for save_bmp.
_open_lock = threading.Lock()


class Link(enum.IntEnum):
    """The link kinds, with the values of PSOpenDeviceEx's deviceType."""

    USB = 0
    SERIAL = 1
    UDISK = 2


#: Time limit and answer room of :meth:`Module.raw_command` and :meth:`Module.raw_frame`.
RAW_TIMEOUT_MS = 2000
RAW_ANSWER_BYTES = 350

_last_kind = Link.USB  # the library's layout before any open


def _exclusive(method: Callable[Concatenate[Module, P], R]) -> Callable[Concatenate[Module, P], R]:
    """Runs `method` while the calling thread owns the Module (see the thread rule)."""

    @functools.wraps(method)
    def guarded(self: Module, /, *args: P.args, **kwargs: P.kwargs) -> R:
        self._enter()
        try:
            return method(self, *args, **kwargs)
        finally:
            self._leave()

    return guarded


def _bytes4(value: bytes | int, what: str) -> bytes:
    """4 bytes in array order; an int is sent least significant byte first, as the module's
    32-bit setting (password 0x5A3C9E71 is the bytes 71 9E 3C 5A)."""
    if isinstance(value, int):
        return value.to_bytes(WORD_BYTES, "little")
    if len(value) != WORD_BYTES:
        raise ValueError(f"{what} has {WORD_BYTES} bytes, not {len(value)}")
    return bytes(value)


def _ubytes(data: bytes) -> ctypes.Array[ctypes.c_ubyte]:
    return (ctypes.c_ubyte * len(data)).from_buffer_copy(data)


class Module:
    """One open link to one module. Use it as a context manager: the link closes on exit.

    ``address`` is the module's 32-bit address sent in every frame. Methods raise a
    :class:`vantorapiex.ModuleError` subclass for a failing result code; answers that are the
    point of asking (no finger while polling, no match, nothing found, a wrong password
    checked) come back as results instead.
    """

    def __init__(self, handle: native.DeviceHandle, link: Link, address: int,
                 description: str) -> None:
        self._handle = handle
        self._open = True
        self.link = link
        self.address = address
        self.description = description
        self._lock = threading.Lock()
        self._owner: int | None = None
        self._depth = 0
        self._image_buffer: ctypes.Array[ctypes.c_ubyte] | None = None
        self._closing = threading.Lock()  # a cancel never reaches a handle being closed

    # ---- the thread rule -------------------------------------------------------------
    def _enter(self) -> None:
        me = threading.get_ident()
        if self._owner == me:
            self._depth += 1
            return
        if not self._lock.acquire(blocking=False):
            raise ModuleBusyError(f"{self.description} is in use by another thread "
                                  "(one handle, one thread at a time)")
        self._owner, self._depth = me, 1
        if not self._open:
            self._leave()
            raise ModuleClosedError(f"{self.description} is closed")

    def _leave(self) -> None:
        self._depth -= 1
        if self._depth == 0:
            self._owner = None
            self._lock.release()

    @property
    def busy(self) -> bool:
        """True while a thread is inside a method of this Module."""
        return self._lock.locked()

    @property
    def closed(self) -> bool:
        """True once the link is closed."""
        return not self._open

    def _run(self, call: str, code: int) -> None:
        if code != 0:
            raise error_for(code, call)

    # ---- closing ---------------------------------------------------------------------
    def close(self) -> None:
        """Closes the link (PSCloseDeviceEx); closing a closed Module does nothing."""
        if not self._open:
            return
        self._enter()
        try:
            with self._closing:
                handle, self._handle, self._open = self._handle, native.DeviceHandle(), False
                check(native.PSCloseDeviceEx(handle), "PSCloseDeviceEx")
        finally:
            self._leave()

    def cancel(self) -> None:
        """Ends the transfer another thread runs on this Module before its next packet
        (PSCancel): that call raises :class:`vantorapiex.CanceledError`, and the link stays
        usable. The one method that may be called while another thread is inside one; on a
        closed Module it does nothing."""
        with self._closing:
            if self._open:
                check(native.PSCancel(self._handle), "PSCancel")

    def __enter__(self) -> Module:
        return self

    def __del__(self) -> None:
        # A Module dropped while open still closes its link (no other thread can hold it).
        if getattr(self, "_open", False):
            self._open = False
            try:
                native.PSCloseDeviceEx(self._handle)
            except Exception:  # the interpreter is shutting down: the process ends the link
                return
            warnings.warn(f"{self.description} was not closed", ResourceWarning, stacklevel=2)

    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: types.TracebackType | None) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<Module {self.description} address={self.address:08X} {state}>"

    # ---- images ----------------------------------------------------------------------
    @_exclusive
    def capture(self, *, enroll: bool = False) -> bool:
        """Captures an image into the image buffer (PSGetImage, or PSGetImage_Enroll with
        `enroll`). Returns False when no finger is on the sensor."""
        call = "PSGetImage_Enroll" if enroll else "PSGetImage"
        capture = native.PSGetImage_Enroll if enroll else native.PSGetImage
        code = capture(self._handle, self.address)
        if code == ResultCode.NO_FINGER:
            return False
        self._run(call, code)
        return True

    @_exclusive
    def wait_for_finger(self, timeout: float, *, enroll: bool = False,
                        interval: float = POLL_INTERVAL) -> bool:
        """Captures until a finger is on the sensor; False when `timeout` seconds pass first.
        The Module stays this thread's for the whole wait."""
        deadline = time.monotonic() + timeout
        while not self.capture(enroll=enroll):
            if time.monotonic() >= deadline:
                return False
            time.sleep(interval)
        return True

    @_exclusive
    def up_image(self) -> Image:
        """Uploads the image buffer (PSUpImage); serial images are expanded to one byte a
        pixel, so an image is the same whatever the link."""
        # One buffer per Module, reused: only the owning thread is ever inside.
        if self._image_buffer is None:
            self._image_buffer = (ctypes.c_ubyte * FULL_BYTES)()
        length = ctypes.c_int(0)
        self._run("PSUpImage", native.PSUpImage(self._handle, self.address, self._image_buffer,
                                                ctypes.byref(length)))
        received = min(max(length.value, 0), FULL_BYTES)
        data = bytes(self._image_buffer)  # one copy; a serial image fills the first half
        return self._image_of(data if received == FULL_BYTES else data[:received], "PSUpImage")

    def _image_of(self, data: bytes, call: str) -> Image:
        if self.link == Link.SERIAL and len(data) == PACKED_BYTES:
            return Image(expand_packed(data))
        if len(data) != FULL_BYTES:
            raise error_for(ResultCode.ERR_RECEIVE, call)
        return Image(data)

    @_exclusive
    def down_image(self, image: Image | bytes) -> None:
        """Downloads an image (full pixels, top row first) into the image buffer (PSDownImage).
        The library wants it packed on a serial link and bottom row first on USB and UDisk
        (the order of a BMP file); this method hands it over in that form."""
        pixels = image.pixels if isinstance(image, Image) else Image(bytes(image)).pixels
        data = pack_full(pixels) if self.link == Link.SERIAL else reverse_rows(pixels)
        self._run("PSDownImage", native.PSDownImage(self._handle, self.address, _ubytes(data),
                                                    len(data)))

    @_exclusive
    def load_bmp(self, path: str | os.PathLike[str]) -> Image:
        """Reads the pixels of a 256 x 288 grey BMP file (PSGetImgDataFromBMP) as an Image,
        top row first (on a serial link at the link's 4 bits a pixel)."""
        global _last_kind
        buffer = (ctypes.c_ubyte * FULL_BYTES)()
        length = ctypes.c_int(0)
        with _open_lock:  # the library takes this link's kind as the last one opened
            code = native.PSGetImgDataFromBMP(self._handle, path, buffer, ctypes.byref(length))
            _last_kind = self.link
        self._run("PSGetImgDataFromBMP", code)
        if self.link == Link.SERIAL:
            return Image(expand_packed(bytes(buffer)[:length.value]))
        # Full pixels come in file order, bottom row first (PSDownImage's order).
        return Image(reverse_rows(bytes(buffer)))

    @_exclusive
    def gen_bin_image(self, kind: int = 0) -> None:
        """Asks the module for a binary image of the image buffer (PSGenBinImage, kind 0-2)."""
        self._run("PSGenBinImage", native.PSGenBinImage(self._handle, self.address, kind))

    # ---- features, matching, searching ---------------------------------------------
    @_exclusive
    def gen_char(self, buffer: int = 1) -> None:
        """Extracts the image buffer's features into character buffer 1-3 (PSGenChar)."""
        self._run("PSGenChar", native.PSGenChar(self._handle, self.address, buffer))

    @_exclusive
    def merge(self) -> None:
        """Merges the character buffers into one template (PSRegModule)."""
        self._run("PSRegModule", native.PSRegModule(self._handle, self.address))

    @_exclusive
    def match(self) -> MatchResult:
        """Compares character buffers 1 and 2 (PSMatch); a mismatch is a result."""
        score = ctypes.c_int(0)
        code = native.PSMatch(self._handle, self.address, ctypes.byref(score))
        if code not in (ResultCode.OK, ResultCode.NO_MATCH):
            raise error_for(code, "PSMatch")
        return MatchResult(matched=code == ResultCode.OK, score=score.value)

    @_exclusive
    def search(self, buffer: int = 1, start: int = 0, count: int | None = None, *,
               high_speed: bool = False) -> SearchResult:
        """Searches `count` pages from `start` (all pages by default) for a character buffer
        (PSSearch, or PSHighSpeedSearch with `high_speed`); nothing found is a result."""
        if count is None:
            count = self.read_parameters().capacity - start
        call = "PSHighSpeedSearch" if high_speed else "PSSearch"
        search = native.PSHighSpeedSearch if high_speed else native.PSSearch
        page, score = ctypes.c_int(-1), ctypes.c_int(0)
        code = search(self._handle, self.address, buffer, start, count, ctypes.byref(page),
                      ctypes.byref(score))
        if code == ResultCode.NOT_FOUND:
            return SearchResult(found=False, page=None, score=score.value)
        self._run(call, code)
        return SearchResult(found=True, page=page.value, score=score.value)

    @_exclusive
    def enroll(self) -> int:
        """Runs the module's own enrollment (PSEnroll) and returns the page it stored."""
        page = ctypes.c_int(-1)
        self._run("PSEnroll", native.PSEnroll(self._handle, self.address, ctypes.byref(page)))
        return page.value

    @_exclusive
    def identify(self) -> int | None:
        """Runs the module's own identification (PSIdentify): the page found, or None."""
        page = ctypes.c_int(-1)
        code = native.PSIdentify(self._handle, self.address, ctypes.byref(page))
        if code == ResultCode.NOT_FOUND:
            return None
        self._run("PSIdentify", code)
        return page.value

    # ---- the template library -------------------------------------------------------
    @_exclusive
    def store(self, page: int, buffer: int = 1) -> None:
        """Stores a character buffer at a library page (PSStoreChar)."""
        self._run("PSStoreChar", native.PSStoreChar(self._handle, self.address, buffer, page))

    @_exclusive
    def load(self, page: int, buffer: int = 1) -> None:
        """Loads a library page into a character buffer (PSLoadChar)."""
        self._run("PSLoadChar", native.PSLoadChar(self._handle, self.address, buffer, page))

    @_exclusive
    def delete(self, page: int, count: int = 1) -> None:
        """Deletes `count` templates from `page` on (PSDelChar)."""
        self._run("PSDelChar", native.PSDelChar(self._handle, self.address, page, count))

    @_exclusive
    def empty(self) -> None:
        """Deletes every template of the library (PSEmpty)."""
        self._run("PSEmpty", native.PSEmpty(self._handle, self.address))

    @_exclusive
    def template_count(self) -> int:
        """The number of templates in the library (PSTemplateNum)."""
        count = ctypes.c_int(0)
        self._run("PSTemplateNum", native.PSTemplateNum(self._handle, self.address,
                                                        ctypes.byref(count)))
        return count.value

    @_exclusive
    def read_index_page(self, index: int) -> bytes:
        """The 32-byte index page `index` (PSReadIndexTable): bit j of byte i set means page
        index * 256 + i * 8 + j holds a template."""
        table = (ctypes.c_ubyte * INDEX_PAGE_BYTES)()
        self._run("PSReadIndexTable", native.PSReadIndexTable(self._handle, self.address, index,
                                                              table))
        return bytes(table)

    @_exclusive
    def used_pages(self) -> list[int]:
        """Every library page that holds a template, read from the index pages."""
        capacity = self.read_parameters().capacity
        pages: list[int] = []
        for index in range((capacity + PAGES_PER_INDEX_PAGE - 1) // PAGES_PER_INDEX_PAGE):
            table = self.read_index_page(index)
            base = index * PAGES_PER_INDEX_PAGE
            pages += [base + bit for bit in range(PAGES_PER_INDEX_PAGE)
                      if table[bit // 8] >> (bit % 8) & 1 and base + bit < capacity]
        return pages

    # ---- template transfers ---------------------------------------------------------
    @_exclusive
    def up_char(self, buffer: int = 1) -> bytes:
        """Uploads a character buffer's template (PSUpChar)."""
        data = (ctypes.c_ubyte * TEMPLATE_BYTES)()
        length = ctypes.c_int(0)
        self._run("PSUpChar", native.PSUpChar(self._handle, self.address, buffer, data,
                                              ctypes.byref(length)))
        return bytes(data)[:length.value]

    @_exclusive
    def down_char(self, template: bytes, buffer: int = 1) -> None:
        """Downloads a template (1 to 2048 bytes) into a character buffer (PSDownChar)."""
        if not 1 <= len(template) <= TEMPLATE_BYTES:
            raise ValueError(f"a template has 1 to {TEMPLATE_BYTES} bytes, not {len(template)}")
        self._run("PSDownChar", native.PSDownChar(self._handle, self.address, buffer,
                                                  _ubytes(template), len(template)))

    @_exclusive
    def up_char_to_file(self, path: str | os.PathLike[str], buffer: int = 1) -> None:
        """Uploads a character buffer into a file of raw template bytes (PSUpChar2File)."""
        self._run("PSUpChar2File", native.PSUpChar2File(self._handle, self.address, buffer, path))

    @_exclusive
    def down_char_from_file(self, path: str | os.PathLike[str], buffer: int = 1) -> None:
        """Downloads a template file (at most 2048 bytes) into a buffer (PSDownCharFromFile)."""
        self._run("PSDownCharFromFile", native.PSDownCharFromFile(self._handle, self.address,
                                                                  buffer, path))

    # ---- settings --------------------------------------------------------------------
    @_exclusive
    def read_parameters(self) -> ParameterTable:
        """The module's parameter table (PSReadParTable)."""
        table = (ctypes.c_ubyte * PARAMETER_TABLE_BYTES)()
        self._run("PSReadParTable", native.PSReadParTable(self._handle, self.address, table))
        return ParameterTable.parse(bytes(table))

    @_exclusive
    def read_info_page(self) -> InfoPage:
        """The module's 512-byte information page (PSReadInfPage)."""
        page = (ctypes.c_ubyte * INFO_PAGE_BYTES)()
        self._run("PSReadInfPage", native.PSReadInfPage(self._handle, self.address, page))
        return InfoPage.parse(bytes(page))

    @_exclusive
    def write_register(self, register: int, value: int) -> None:
        """Writes a module register (PSWriteReg): 4 baud multiple, 5 level, 6 packet code."""
        self._run("PSWriteReg", native.PSWriteReg(self._handle, self.address, register, value))

    @_exclusive
    def set_baud(self, baud: int) -> None:
        """Sets the module's line speed (PSSetBaud): 9600, 19200, 38400, 57600 or 115200.
        A serial link keeps its own speed: open the port again at the new one."""
        if baud % BAUD_UNIT or baud // BAUD_UNIT not in BAUD_MULTIPLES:
            raise ValueError(f"baud {baud} is not one of "
                             f"{', '.join(str(m * BAUD_UNIT) for m in BAUD_MULTIPLES)}")
        self._run("PSSetBaud", native.PSSetBaud(self._handle, self.address, baud // BAUD_UNIT))

    @_exclusive
    def set_security_level(self, level: int) -> None:
        """Sets the module's security level 1 to 5 (PSSetSecurLevel)."""
        self._run("PSSetSecurLevel", native.PSSetSecurLevel(self._handle, self.address, level))

    @_exclusive
    def set_packet_size(self, size: int) -> None:
        """Sets the data packet size, 32, 64, 128 or 256 bytes (PSSetPacketSize); the link
        uses it from then on."""
        if size not in PACKET_SIZES:
            raise ValueError(f"packet size {size} is not one of {PACKET_SIZES}")
        self._run("PSSetPacketSize", native.PSSetPacketSize(self._handle, self.address,
                                                            PACKET_SIZES.index(size)))

    @_exclusive
    def set_password(self, password: bytes | int) -> None:
        """Sets the module password (PSSetPwd): 4 bytes, or an int sent low byte first."""
        data = _ubytes(_bytes4(password, "a password"))
        self._run("PSSetPwd", native.PSSetPwd(self._handle, self.address, data))

    @_exclusive
    def verify_password(self, password: bytes | int) -> bool:
        """Checks the module password (PSVfyPwd): True when it matches, False when wrong."""
        data = _ubytes(_bytes4(password, "a password"))
        code = native.PSVfyPwd(self._handle, self.address, data)
        if code == ResultCode.WRONG_PASSWORD:
            return False
        self._run("PSVfyPwd", code)
        return True

    @_exclusive
    def set_address(self, address: int) -> None:
        """Gives the module a new 32-bit address (PSSetChipAddr); this Module then uses it."""
        data = _ubytes(address.to_bytes(WORD_BYTES, "big"))
        self._run("PSSetChipAddr", native.PSSetChipAddr(self._handle, self.address, data))
        self.address = address

    @_exclusive
    def port_control(self, on: bool) -> None:
        """Sends the port-control command (PSPortControl) with 1 for on, 0 for off."""
        self._run("PSPortControl", native.PSPortControl(self._handle, self.address, int(on)))

    @_exclusive
    def random(self) -> bytes:
        """4 random bytes from the module (PSGetRandomData)."""
        data = (ctypes.c_ubyte * WORD_BYTES)()
        self._run("PSGetRandomData", native.PSGetRandomData(self._handle, self.address, data))
        return bytes(data)

    # ---- the notepad -----------------------------------------------------------------
    @_exclusive
    def read_notepad(self, page: int) -> bytes:
        """The 32 bytes of notepad page 0-15 (PSReadInfo)."""
        data = (ctypes.c_ubyte * NOTEPAD_BYTES)()
        self._run("PSReadInfo", native.PSReadInfo(self._handle, self.address, page, data))
        return bytes(data)

    @_exclusive
    def write_notepad(self, page: int, data: bytes) -> None:
        """Writes notepad page 0-15 (PSWriteInfo); shorter data is filled with zeros."""
        if len(data) > NOTEPAD_BYTES:
            raise ValueError(f"a notepad page holds {NOTEPAD_BYTES} bytes, not {len(data)}")
        block = _ubytes(bytes(data).ljust(NOTEPAD_BYTES, b"\0"))
        self._run("PSWriteInfo", native.PSWriteInfo(self._handle, self.address, page, block))

    # ---- firmware and the rest -------------------------------------------------------
    @_exclusive
    def burn(self, code: bytes, progress: Callable[[float], None] | None = None, *,
             mode: int = BURN_MODE_BURN) -> None:
        """Burns a code image into the module (PSBurnCode); the caller's bytes stay as they
        are (the library swaps a copy). The library reports no progress of its own, and a
        burn takes several seconds: `progress`, when given, is called in this thread with the
        seconds elapsed about every quarter second until the burn ends."""
        self._burn("PSBurnCode", lambda data: native.PSBurnCode(
            self._handle, self.address, mode, data, len(code)), code, progress)

    @_exclusive
    def update_online(self, code: bytes, progress: Callable[[float], None] | None = None) -> None:
        """Starts the online update (PSUpdatOnline: a burn in mode 1); as burn()."""
        self._burn("PSUpdatOnline", lambda data: native.PSUpdatOnline(
            self._handle, self.address, data, len(code)), code, progress)

    def _burn(self, call: str, run: Callable[[ctypes.Array[ctypes.c_ubyte]], int], code: bytes,
              progress: Callable[[float], None] | None) -> None:
        data = _ubytes(code)
        if progress is None:
            self._run(call, run(data))
            return
        result: list[int] = []
        worker = threading.Thread(target=lambda: result.append(run(data)), name=call)
        started = time.monotonic()
        worker.start()
        try:
            while True:
                worker.join(BURN_PROGRESS_INTERVAL)
                progress(time.monotonic() - started)
                if not worker.is_alive():
                    break
        finally:
            worker.join()  # the handle is never left to a call still running
        self._run(call, result[0])

    @_exclusive
    def user_define(self, first: int, second: int) -> None:
        """Sends the user-defined instruction with two parameter bytes (PSDoUserDefine)."""
        self._run("PSDoUserDefine", native.PSDoUserDefine(self._handle, self.address, first,
                                                          second))

    # ---- any command (a console, soak tests) -------------------------------------------
    @_exclusive
    def raw_command(self, instruction: int, params: bytes = b"",
                    timeout_ms: int = RAW_TIMEOUT_MS) -> tuple[int, bytes]:
        """Sends any instruction with its parameter bytes (PSRawCommand) and returns the result
        code and the answer's payload (confirmation code, then the return values). Codes are
        returned, not raised: a console wants to see each of them."""
        answer = (ctypes.c_ubyte * RAW_ANSWER_BYTES)()
        length = ctypes.c_int(0)
        code = native.PSRawCommand(self._handle, self.address, instruction,
                                   _ubytes(params) if params else None, len(params), answer,
                                   RAW_ANSWER_BYTES, ctypes.byref(length), timeout_ms)
        return code, bytes(answer[:min(length.value, RAW_ANSWER_BYTES)])

    @_exclusive
    def raw_frame(self, frame: bytes, timeout_ms: int = RAW_TIMEOUT_MS) -> tuple[int, bytes]:
        """Sends the bytes of ``frame`` as they are (PSRawFrame); returns as
        :meth:`raw_command` does."""
        answer = (ctypes.c_ubyte * RAW_ANSWER_BYTES)()
        length = ctypes.c_int(0)
        code = native.PSRawFrame(self._handle, _ubytes(frame), len(frame), answer,
                                 RAW_ANSWER_BYTES, ctypes.byref(length), timeout_ms)
        return code, bytes(answer[:min(length.value, RAW_ANSWER_BYTES)])


# ---- opening ----------------------------------------------------------------------------
def _open(link: Link, port: int, parameter: int, packet_size: int, index: int, address: int,
          description: str, password: bytes | int | None) -> Module:
    global _last_kind
    if packet_size not in PACKET_SIZES:
        raise ValueError(f"packet size {packet_size} is not one of {PACKET_SIZES}")
    handle = native.DeviceHandle()
    code = native.PSOpenDeviceEx(ctypes.byref(handle), link, port, parameter,
                                 PACKET_SIZES.index(packet_size), index)
    _last_kind = link
    if code != 0:
        # Read at once, on this thread: the library keeps the cause per thread.
        raise error_for(code, "PSOpenDeviceEx", native.PSGetLastSystemError(),
                        native.PSGetLastErrorText())
    module = Module(handle, link, address, description)
    if password is not None:
        try:
            if not module.verify_password(password):
                raise error_for(ResultCode.WRONG_PASSWORD, "PSVfyPwd")
        except BaseException:
            module.close()
            raise
    return module


def open_usb(index: int = 0, *, address: int = DEFAULT_ADDRESS,
             packet_size: int = DEFAULT_PACKET_SIZE, password: bytes | int | None = None) -> Module:
    """Opens USB module `index` (0-based: real modules first, then the virtual ones of
    ``VANTOR_VIRTUAL_USB``). With `password`, checks it and raises PasswordError when wrong."""
    with _open_lock:
        return _open(Link.USB, 0, 0, packet_size, index, address, f"USB module {index}",
                     password)


def open_udisk(index: int = 0, *, address: int = DEFAULT_ADDRESS,
               packet_size: int = DEFAULT_PACKET_SIZE,
               password: bytes | int | None = None) -> Module:
    """Opens UDisk module `index` (real ones first, then ``VANTOR_VIRTUAL_UDISK``'s)."""
    with _open_lock:
        return _open(Link.UDISK, 0, 0, packet_size, index, address, f"UDisk module {index}",
                     password)


def open_serial(port: str | os.PathLike[str] | int, baud: int = DEFAULT_BAUD, *,
                address: int = DEFAULT_ADDRESS, packet_size: int = DEFAULT_PACKET_SIZE,
                password: bytes | int | None = None) -> Module:
    """Opens the module on a serial port: a path (``"/dev/ttyUSB0"``, a pseudo-terminal) or
    a COM number 1-16. The library opens ports by COM number (``VANTOR_COM<n>``); how a path
    becomes one is told in :mod:`vantorapiex.serial_ports`. `baud` is a multiple of 9600."""
    if baud <= 0 or baud % BAUD_UNIT:
        raise ValueError(f"baud {baud} is not a multiple of {BAUD_UNIT}")
    with _open_lock:
        if isinstance(port, int):
            return _open(Link.SERIAL, port, baud // BAUD_UNIT, packet_size, 0, address,
                         f"serial module on COM{port}", password)
        path = os.fspath(port)
        with serial_ports.port_for(path) as number:
            return _open(Link.SERIAL, number, baud // BAUD_UNIT, packet_size, 0, address,
                         f"serial module on {path}", password)


def open_module(name: str) -> Module:
    """Opens a module named as on a command line: ``usb`` or ``usb:N``, ``udisk`` or
    ``udisk:N``, ``serial:PATH`` or ``serial:PATH@BAUD`` (``serial:3`` for COM3)."""
    kind, _, rest = name.partition(":")
    if kind in ("usb", "udisk"):
        index = int(rest) if rest else 0
        return open_usb(index) if kind == "usb" else open_udisk(index)
    if kind == "serial" and rest:
        port, _, baud = rest.rpartition("@") if "@" in rest else (rest, "", "")
        number: str | int = int(port) if port.isdigit() else port
        return open_serial(number, int(baud) if baud else DEFAULT_BAUD)
    raise ValueError(f"{name!r} names no module: usb[:N], udisk[:N] or serial:PATH[@BAUD]")


# ---- what needs no module ---------------------------------------------------------------
def devices() -> Devices:
    """The modules present: USB and UDisk counts (PSGetUSBDevNum, PSGetUDiskNum) and the
    serial ports COM 1-16 lead to that exist."""
    usb, udisk = ctypes.c_int(0), ctypes.c_int(0)
    check(native.PSGetUSBDevNum(ctypes.byref(usb)), "PSGetUSBDevNum")
    check(native.PSGetUDiskNum(ctypes.byref(udisk)), "PSGetUDiskNum")
    return Devices(usb=usb.value, udisk=udisk.value, serial=serial_ports.present_ports())


#: Room for a port path: the longest Unix socket path or USB port chain, with its NUL.
PORT_PATH_BYTES = 4096


def port_path(device_type: int = DEVICE_USB, index: int = 0) -> str:
    """Where USB or UDisk module ``index`` is attached (PSGetPortPath): its USB port path
    ("1-1.4"), which an empty fixture does not shift, or a virtual module's socket path."""
    path = ctypes.create_string_buffer(PORT_PATH_BYTES)
    check(native.PSGetPortPath(None, device_type, index, path, PORT_PATH_BYTES), "PSGetPortPath")
    return path.value.decode("utf-8", "replace")


def template_length() -> int:
    """The template length of USB and UDisk template transfers (PSGetCharLen), for every
    link of this process."""
    length = ctypes.c_int(0)
    check(native.PSGetCharLen(ctypes.byref(length)), "PSGetCharLen")
    return length.value


def set_template_length(length: int) -> None:
    """Sets the template length of USB and UDisk transfers (PSSetCharLen): the module's, 512
    or 1024; the library takes 1 to 2048."""
    check(native.PSSetCharLen(length), "PSSetCharLen")


def show_image(window: int, image: Image) -> None:
    """Draws an image 1:1 at the top left of the X11 window `window` (PSShowFingerData), on
    the display of ``DISPLAY``; raises ImageError (21) when it cannot draw (no display, no such
    window)."""
    # The pointer argument carries the window id itself.
    check(native.PSShowFingerData(window, _ubytes(image.pixels)), "PSShowFingerData")


def save_bmp(image: Image, path: str | os.PathLike[str]) -> None:
    """Writes an image as a 256 x 288 8-bit grey BMP file (PSImgData2BMP). The library reads
    the image in the layout of the link kind opened last, so it is handed over in that one."""
    with _open_lock:
        data = image.packed() if _last_kind == Link.SERIAL else image.pixels
        check(native.PSImgData2BMP(_ubytes(data), path), "PSImgData2BMP")
