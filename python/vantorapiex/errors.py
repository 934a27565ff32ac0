"""The exceptions: one :class:`ModuleError` hierarchy for every failing result code.

Each carries the result ``code``, its ``name`` from the C header (``"PS_ERR_RECEIVE"``) and
``text``, the library's own text of the code in the current language (``LC_ALL``, else
``LC_MESSAGES``, else ``LANG``; ``zh_CN…`` gives Chinese), read when the error is raised.
:func:`error_for` picks the class of a code.
"""

from __future__ import annotations

import threading

from . import native
from .codes import ResultCode, code_name

# PSErr2Str hands out one shared buffer until its next call: one caller at a time.
_text_lock = threading.Lock()


def result_text(code: int) -> str:
    """The library's text of a result code in the current language (``PSErr2Str``)."""
    with _text_lock:
        return native.PSErr2Str(code)


class ModuleError(Exception):
    """A call that returned a non-zero result code.

    Attributes: ``code`` (int), ``name`` (``"PS_…"`` from the header), ``text`` (the library's
    text), ``call`` (the C function that returned it). A failed open also carries why:
    ``system_error``, the errno value (``errno.EACCES``, ``errno.EBUSY``, ``errno.ENOENT`` …,
    from PSGetLastSystemError), and ``cause``, the library's English text of it (from
    PSGetLastErrorText); 0 and "" otherwise.
    """

    def __init__(self, code: int, call: str = "", system_error: int = 0,
                 cause: str = "") -> None:
        self.code = code
        self.name = code_name(code)
        self.text = result_text(code)
        self.call = call
        self.system_error = system_error
        self.cause = cause
        where = f"{call}: " if call else ""
        why = f" ({cause})" if cause else ""
        super().__init__(f"{where}{self.name} ({code}): {self.text}{why}")


class LinkError(ModuleError):
    """The library could not send, receive or understand a packet (-1, -2, -3)."""


class LibraryArgumentError(ModuleError):
    """An argument the library refused (-4, -5)."""


class LibraryFileError(ModuleError):
    """A file could not be created, opened, or had the wrong size (-6, -7, -8)."""


class LibraryMemoryError(ModuleError):
    """The library could not allocate memory (-9)."""


class CanceledError(ModuleError):
    """:meth:`Module.cancel` ended the transfer (-10); the link stays usable."""


class ConfirmationError(ModuleError):
    """The module answered with a failing confirmation code (1 to 31, 240 to 246)."""


class PacketError(ConfirmationError):
    """The module received a bad packet or refused the parameters (1)."""


class NoFingerError(ConfirmationError):
    """No finger on the sensor (2) where the call needed one."""


class ImageError(ConfirmationError):
    """Capturing failed or the image was unusable (3 to 7, 21)."""


class NoMatchError(ConfirmationError):
    """The templates do not match (8)."""


class NotFoundError(ConfirmationError):
    """The search found no template (9)."""


class MergeError(ConfirmationError):
    """Merging the character buffers failed (10)."""


class PageError(ConfirmationError):
    """A library page out of range or empty, or a bad notepad page (11, 12, 28)."""


class TransferError(ConfirmationError):
    """The module could not move a template or image (13, 14, 15)."""


class FlashError(ConfirmationError):
    """Deleting, emptying or writing the module's flash failed (16, 17, 24)."""


class PasswordError(ConfirmationError):
    """The password is wrong (19)."""


class RegisterError(ConfirmationError):
    """A register number or value the module refused (26, 27)."""


class EnrollError(ConfirmationError):
    """The module's own enrollment failed or its library is full (30, 31)."""


class BurnError(ConfirmationError):
    """The online update or a firmware burn failed (22, 240 to 246)."""


_CLASSES: dict[int, type[ModuleError]] = {
    ResultCode.ERR_SEND: LinkError,
    ResultCode.ERR_RECEIVE: LinkError,
    ResultCode.ERR_PACKET: LinkError,
    ResultCode.ERR_ARGUMENT: LibraryArgumentError,
    ResultCode.ERR_SECURITY_LEVEL: LibraryArgumentError,
    ResultCode.ERR_CREATE_FILE: LibraryFileError,
    ResultCode.ERR_OPEN_FILE: LibraryFileError,
    ResultCode.ERR_FILE_SIZE: LibraryFileError,
    ResultCode.ERR_MEMORY: LibraryMemoryError,
    ResultCode.ERR_CANCELED: CanceledError,
    ResultCode.PACKET_ERROR: PacketError,
    ResultCode.NO_FINGER: NoFingerError,
    ResultCode.IMAGE_FAILED: ImageError,
    ResultCode.IMAGE_TOO_LIGHT: ImageError,
    ResultCode.IMAGE_TOO_BLURRED: ImageError,
    ResultCode.IMAGE_TOO_DISORDERED: ImageError,
    ResultCode.TOO_FEW_FEATURES: ImageError,
    ResultCode.INVALID_IMAGE: ImageError,
    ResultCode.NO_MATCH: NoMatchError,
    ResultCode.NOT_FOUND: NotFoundError,
    ResultCode.MERGE_FAILED: MergeError,
    ResultCode.PAGE_OUT_OF_RANGE: PageError,
    ResultCode.READ_TEMPLATE_FAILED: PageError,
    ResultCode.NOTEPAD_PAGE_ERROR: PageError,
    ResultCode.UPLOAD_CHAR_FAILED: TransferError,
    ResultCode.CANNOT_RECEIVE_DATA: TransferError,
    ResultCode.UPLOAD_IMAGE_FAILED: TransferError,
    ResultCode.DELETE_FAILED: FlashError,
    ResultCode.EMPTY_FAILED: FlashError,
    ResultCode.FLASH_ERROR: FlashError,
    ResultCode.WRONG_PASSWORD: PasswordError,
    ResultCode.INVALID_REGISTER: RegisterError,
    ResultCode.REGISTER_VALUE_ERROR: RegisterError,
    ResultCode.ENROLL_FAILED: EnrollError,
    ResultCode.LIBRARY_FULL: EnrollError,
    ResultCode.UPDATE_FAILED: BurnError,
    **{code: BurnError for code in range(ResultCode.BURN_DATA_ACK,
                                         ResultCode.BURN_FLASH_FAILED + 1)},
}


def error_class(code: int) -> type[ModuleError]:
    """The exception class that stands for `code`."""
    if code in _CLASSES:
        return _CLASSES[code]
    return LinkError if code < 0 else ConfirmationError


def error_for(code: int, call: str = "", system_error: int = 0, cause: str = "") -> ModuleError:
    """The exception for a non-zero result code returned by the C function `call`."""
    return error_class(code)(code, call, system_error, cause)


def check(code: int, call: str) -> None:
    """Raises the exception of `code` unless it is 0."""
    if code != 0:
        raise error_for(code, call)


class ModuleBusyError(RuntimeError):
    """Another thread is using this Module: one handle, one thread at a time."""


class ModuleClosedError(RuntimeError):
    """The Module was closed; open a new one."""
