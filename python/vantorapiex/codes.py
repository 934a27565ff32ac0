"""Result codes of the library: 0 success, -1 to -10 the library's own failures, 1 to 31 and
240 to 246 the module's confirmation codes. The names are the header's without ``PS_``."""

from __future__ import annotations

import enum


class ResultCode(enum.IntEnum):
    """A result code; ``ResultCode.NO_FINGER.c_name`` is ``"PS_NO_FINGER"``."""

    OK = 0
    ERR_SEND = -1
    ERR_RECEIVE = -2
    ERR_PACKET = -3
    ERR_ARGUMENT = -4
    ERR_SECURITY_LEVEL = -5
    ERR_CREATE_FILE = -6
    ERR_OPEN_FILE = -7
    ERR_FILE_SIZE = -8
    ERR_MEMORY = -9
    ERR_CANCELED = -10
    PACKET_ERROR = 1
    NO_FINGER = 2
    IMAGE_FAILED = 3
    IMAGE_TOO_LIGHT = 4
    IMAGE_TOO_BLURRED = 5
    IMAGE_TOO_DISORDERED = 6
    TOO_FEW_FEATURES = 7
    NO_MATCH = 8
    NOT_FOUND = 9
    MERGE_FAILED = 10
    PAGE_OUT_OF_RANGE = 11
    READ_TEMPLATE_FAILED = 12
    UPLOAD_CHAR_FAILED = 13
    CANNOT_RECEIVE_DATA = 14
    UPLOAD_IMAGE_FAILED = 15
    DELETE_FAILED = 16
    EMPTY_FAILED = 17
    SLEEP_FAILED = 18
    WRONG_PASSWORD = 19
    RESET_FAILED = 20
    INVALID_IMAGE = 21
    UPDATE_FAILED = 22
    FINGER_NOT_MOVED = 23
    FLASH_ERROR = 24
    UNDEFINED_ERROR = 25
    INVALID_REGISTER = 26
    REGISTER_VALUE_ERROR = 27
    NOTEPAD_PAGE_ERROR = 28
    PORT_FAILED = 29
    ENROLL_FAILED = 30
    LIBRARY_FULL = 31
    BURN_DATA_ACK = 240
    BURN_COMMAND_ACK = 241
    BURN_CHECKSUM_ERROR = 242
    BURN_PACKET_ID_ERROR = 243
    BURN_PACKET_SIZE_ERROR = 244
    BURN_CODE_TOO_LONG = 245
    BURN_FLASH_FAILED = 246

    @property
    def c_name(self) -> str:
        """The name of the code in the C header."""
        return "PS_" + self.name


#: The link kinds of ``PSOpenDeviceEx``'s deviceType.
DEVICE_USB = 0
DEVICE_SERIAL = 1
DEVICE_UDISK = 2


def code_name(code: int) -> str:
    """The header's name of `code` (``"PS_NO_FINGER"``), or ``"code <n>"`` for another value."""
    try:
        return ResultCode(code).c_name
    except ValueError:
        return f"code {code}"
