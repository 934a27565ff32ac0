"""What the module's answers hold, as dataclasses."""

from __future__ import annotations

import dataclasses

#: Bytes of the parameter table and the information page.
PARAMETER_TABLE_BYTES = 16
INFO_PAGE_BYTES = 512
_MODEL = slice(28, 36)
_VERSION = slice(36, 44)
_SENSOR = slice(52, 60)
_BAUD_UNIT = 9600
_PACKET_BASE = 32


@dataclasses.dataclass(frozen=True)
class MatchResult:
    """The comparison of character buffers 1 and 2."""

    matched: bool
    score: int


@dataclasses.dataclass(frozen=True)
class SearchResult:
    """A search of the library: ``page`` and ``score`` of the best template when ``found``."""

    found: bool
    page: int | None
    score: int


@dataclasses.dataclass(frozen=True)
class ParameterTable:
    """The module's 16-byte parameter table."""

    status: int
    sensor_type: int
    capacity: int
    security_level: int
    address: int
    packet_size_code: int
    baud_multiple: int

    @property
    def packet_size(self) -> int:
        """Bytes per data packet."""
        return _PACKET_BASE << self.packet_size_code

    @property
    def baud(self) -> int:
        """The module's line speed in baud."""
        return self.baud_multiple * _BAUD_UNIT

    @classmethod
    def parse(cls, table: bytes) -> ParameterTable:
        """Reads the table (2-byte values big-endian, the address 4 bytes)."""
        if len(table) != PARAMETER_TABLE_BYTES:
            raise ValueError(f"a parameter table has {PARAMETER_TABLE_BYTES} bytes")
        def word(at: int) -> int:
            return int.from_bytes(table[at:at + 2], "big")

        return cls(status=word(0), sensor_type=word(2), capacity=word(4),
                   security_level=word(6), address=int.from_bytes(table[8:12], "big"),
                   packet_size_code=word(12), baud_multiple=word(14))


@dataclasses.dataclass(frozen=True)
class InfoPage:
    """The module's 512-byte information page; ``raw`` holds it whole."""

    raw: bytes
    parameters: ParameterTable
    product_model: str
    software_version: str
    sensor_name: str

    @classmethod
    def parse(cls, page: bytes) -> InfoPage:
        """Reads the parameter table and the texts (NUL-padded ASCII) of the page."""
        if len(page) != INFO_PAGE_BYTES:
            raise ValueError(f"an information page has {INFO_PAGE_BYTES} bytes")

        def text(field: slice) -> str:
            return page[field].split(b"\0", 1)[0].decode("ascii", "replace")

        return cls(raw=page, parameters=ParameterTable.parse(page[:PARAMETER_TABLE_BYTES]),
                   product_model=text(_MODEL), software_version=text(_VERSION),
                   sensor_name=text(_SENSOR))


@dataclasses.dataclass(frozen=True)
class Devices:
    """The modules present: USB and UDisk module counts (open them by index 0 to count - 1)
    and the paths of the serial ports that exist (whether a module answers on them is known
    only once one is opened)."""

    usb: int
    udisk: int
    serial: list[str]
