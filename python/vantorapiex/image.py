"""Fingerprint images: 256 x 288 grey pixels, one byte a pixel, top row first.

A serial upload brings two 4-bit pixels a byte; :class:`Image` always holds the full layout
(each 4-bit value in the high half of its byte, as the library's BMP files show it), so an
image looks the same whatever link it came over. ``to_pil()`` and ``to_numpy()`` need Pillow or
numpy; nothing else does.
"""

from __future__ import annotations

import ctypes
import dataclasses
import os
import struct
import zlib
from typing import TYPE_CHECKING, Any

from . import native
from .errors import check
from .files import write_file_atomically

if TYPE_CHECKING:  # pragma: no cover - only for the type checker
    import PIL.Image

WIDTH = 256
HEIGHT = 288
#: One byte a pixel: what a USB or UDisk upload brings.
FULL_BYTES = WIDTH * HEIGHT
#: Two pixels a byte: what a serial upload brings.
PACKED_BYTES = FULL_BYTES // 2
#: The size of the BMP file of an image.
BMP_BYTES = 74806

_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
_PNG_GREY_8BIT = (8, 0)  # bit depth, colour type 0 (grey)


def expand_packed(packed: bytes) -> bytes:
    """Full pixels of a serial (4-bit) image: the first pixel of a byte is its high half."""
    if len(packed) != PACKED_BYTES:
        raise ValueError(f"a packed image has {PACKED_BYTES} bytes, not {len(packed)}")
    high = bytes((b & 0xF0) for b in range(256))
    low = bytes(((b & 0x0F) << 4) for b in range(256))
    full = bytearray(FULL_BYTES)
    full[0::2] = packed.translate(high)
    full[1::2] = packed.translate(low)
    return bytes(full)


def pack_full(full: bytes) -> bytes:
    """The serial (4-bit) layout of full pixels: the high four bits of each pixel."""
    if len(full) != FULL_BYTES:
        raise ValueError(f"a full image has {FULL_BYTES} bytes, not {len(full)}")
    high = bytes((b & 0xF0) for b in range(256))
    low = bytes((b >> 4) for b in range(256))
    firsts = full[0::2].translate(high)
    seconds = full[1::2].translate(low)
    # The two halves do not overlap, so one OR over the whole rows joins them.
    return (int.from_bytes(firsts, "big") | int.from_bytes(seconds, "big")).to_bytes(
        PACKED_BYTES, "big")


def reverse_rows(pixels: bytes, width: int = WIDTH) -> bytes:
    """The rows of an image in the other order (top first <-> bottom first, as in BMP files)."""
    rows = [pixels[start:start + width] for start in range(0, len(pixels), width)]
    return b"".join(reversed(rows))


@dataclasses.dataclass(frozen=True)
class Image:
    """A grey image: ``pixels`` holds ``width * height`` bytes, top row first."""

    pixels: bytes
    width: int = WIDTH
    height: int = HEIGHT

    def __post_init__(self) -> None:
        if len(self.pixels) != self.width * self.height:
            raise ValueError(f"{self.width} x {self.height} pixels need "
                             f"{self.width * self.height} bytes, not {len(self.pixels)}")

    def packed(self) -> bytes:
        """The pixels in the serial link's layout (two 4-bit pixels a byte)."""
        return pack_full(self.pixels)

    def to_bmp(self) -> bytes:
        """The image as a 256 x 288 8-bit grey BMP file, made by the library
        (PSFingerData2BMPData)."""
        image = _c_bytes(self.pixels)
        length = ctypes.c_int(0)
        # The first call asks for the size of the buffer, the second fills it.
        call = "PSFingerData2BMPData"
        check(native.PSFingerData2BMPData(image, None, ctypes.byref(length)), call)
        bmp = (ctypes.c_ubyte * length.value)()
        check(native.PSFingerData2BMPData(image, bmp, ctypes.byref(length)), call)
        return bytes(bmp)[:BMP_BYTES]

    def to_png(self) -> bytes:
        """The image as an 8-bit grey PNG file (standard library only)."""
        return png_bytes(self.pixels, self.width, self.height)

    def save_png(self, path: str | os.PathLike[str]) -> None:
        """Writes the PNG file whole or not at all (a temporary file renamed over `path`)."""
        write_file_atomically(path, self.to_png())

    def to_pil(self) -> PIL.Image.Image:
        """A Pillow image (mode ``L``); needs Pillow (Debian's python3-pil)."""
        from PIL import Image as PilImage
        return PilImage.frombytes("L", (self.width, self.height), self.pixels)

    def to_numpy(self) -> Any:
        """A read-only numpy array of shape (height, width), dtype uint8; needs numpy."""
        import numpy
        return numpy.frombuffer(self.pixels, dtype=numpy.uint8).reshape(self.height, self.width)


def _c_bytes(data: bytes) -> ctypes.Array[ctypes.c_ubyte]:
    return (ctypes.c_ubyte * len(data)).from_buffer_copy(data)


def png_bytes(pixels: bytes, width: int, height: int) -> bytes:
    """An 8-bit grey PNG of `pixels` (rows top first), compressed with zlib."""
    rows = b"".join(b"\x00" + pixels[y * width:(y + 1) * width] for y in range(height))

    def chunk(kind: bytes, body: bytes) -> bytes:
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, *_PNG_GREY_8BIT, 0, 0, 0)
    return (_PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))
