"""The two layers: the thin one has the library's every export under its C name, the Pythonic
one reaches each of them; images convert between layouts and files without loss."""

from __future__ import annotations

import ctypes
import os
import subprocess
import sys
import inspect
import struct
import zlib

import pytest

import vantorapiex
from vantorapiex import Image, native
from vantorapiex.image import expand_packed, pack_full, reverse_rows

from conftest import EXPORTS

with open(EXPORTS, encoding="ascii") as listing:
    EXPORTED = [line.strip() for line in listing if line.strip()]


def pythonic_docstrings() -> str:
    texts = []
    for name in vantorapiex.__all__:
        item = getattr(vantorapiex, name)
        texts.append(inspect.getdoc(item) or "")
        if inspect.isclass(item):
            texts += [inspect.getdoc(member) or "" for _, member in inspect.getmembers(item)]
    return "\n".join(texts)


def test_thin_layer_has_every_export() -> None:
    functions = [name for name in native.__all__ if name.startswith("PS")]
    # The 49 functions, the extension PSGetPortPath, the two of the last link failure, PSCancel
    # and the two that send any command or frame.
    assert sorted(functions) == sorted(EXPORTED) and len(EXPORTED) == 55
    for name in EXPORTED:
        assert callable(getattr(native, name))


def test_pythonic_layer_names_the_c_function_it_calls() -> None:
    documented = pythonic_docstrings()
    assert [name for name in EXPORTED if name not in documented] == []


def test_port_path_of_a_virtual_module(second_vmodule: object) -> None:
    from vantorapiex.testing import VirtualModule
    assert isinstance(second_vmodule, VirtualModule)
    assert vantorapiex.port_path(vantorapiex.DEVICE_USB, 1) == second_vmodule.usb_socket
    assert vantorapiex.port_path(vantorapiex.DEVICE_UDISK, 1) == second_vmodule.udisk_socket
    with pytest.raises(vantorapiex.LibraryArgumentError):
        vantorapiex.port_path(vantorapiex.DEVICE_USB, 2)


def test_thin_layer_call_as_from_c(vmodule: object) -> None:
    count = ctypes.c_int(-1)
    assert native.PSGetUSBDevNum(ctypes.byref(count)) == 0 and count.value == 1
    handle = native.DeviceHandle()
    assert native.PSOpenDeviceEx(ctypes.byref(handle), vantorapiex.DEVICE_USB, 0, 0, 2, 0) == 0
    try:
        templates = ctypes.c_int(-1)
        assert native.PSTemplateNum(handle, 0xFFFFFFFF, ctypes.byref(templates)) == 0
        assert templates.value == 0
        assert native.PSMatch(handle, 0xFFFFFFFF, None) != 0  # empty buffers: no match
    finally:
        assert native.PSCloseDeviceEx(handle) == 0
    assert native.PSErr2Str(0) == "Execute success"


def gradient() -> Image:
    return Image(bytes((x + 3 * y) & 0xFF for y in range(288) for x in range(256)))


def test_layouts_convert_both_ways() -> None:
    image = gradient()
    packed = image.packed()
    assert len(packed) == vantorapiex.PACKED_BYTES
    assert packed[0] == (image.pixels[0] & 0xF0) | (image.pixels[1] >> 4)
    four_bit = expand_packed(packed)
    assert four_bit == bytes(pixel & 0xF0 for pixel in image.pixels)
    assert pack_full(four_bit) == packed
    assert reverse_rows(reverse_rows(image.pixels)) == image.pixels
    assert reverse_rows(image.pixels)[:256] == image.pixels[-256:]
    with pytest.raises(ValueError):
        Image(bytes(100))
    with pytest.raises(ValueError):
        expand_packed(bytes(100))


def decode_png(data: bytes) -> tuple[int, int, bytes]:
    """An independent reader of the 8-bit grey PNG the package writes."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, dict[bytes, bytes]()
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(
            kind + body)
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 0)
    rows = zlib.decompress(chunks[b"IDAT"])
    stride = width + 1
    assert all(rows[y * stride] == 0 for y in range(height))  # filter "none" on every row
    return width, height, b"".join(rows[y * stride + 1:(y + 1) * stride] for y in range(height))


def test_png_and_optional_views(tmp_path: object) -> None:
    image = gradient()
    assert decode_png(image.to_png()) == (256, 288, image.pixels)
    pil = pytest.importorskip("PIL.Image")
    import io
    assert pil.open(io.BytesIO(image.to_png())).tobytes() == image.pixels
    assert image.to_pil().tobytes() == image.pixels and image.to_pil().mode == "L"
    assert pil.open(io.BytesIO(image.to_bmp())).tobytes() == image.pixels
    numpy = pytest.importorskip("numpy")
    array = image.to_numpy()
    assert array.shape == (288, 256) and array.dtype == numpy.uint8
    assert int(array[1, 0]) == image.pixels[256]


OVERRUN = """
import ctypes, vantorapiex
from vantorapiex import native
with vantorapiex.open_usb(0) as module:
    short = (ctypes.c_ubyte * 100)()  # the information page needs 512 bytes
    native.PSReadInfPage(module._handle, 0xFFFFFFFF, short)
"""


@pytest.mark.skipif("libasan" not in os.environ.get("LD_PRELOAD", ""),
                    reason="the library is not built with the address sanitizer")
def test_sanitizer_sees_the_library_overrun_a_python_buffer(vmodule: object) -> None:
    done = subprocess.run([sys.executable, "-c", OVERRUN], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode != 0 and "heap-buffer-overflow" in done.stderr
