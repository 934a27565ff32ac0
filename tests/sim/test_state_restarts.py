"""Every state a module can hold restarts: for each capacity, template length and fill, a state
file is made, the module (its own process) starts on it, writes its state itself, stops, and
starts again on what it wrote, with every page as it was.

Usage: test_state_restarts.py PATH_TO_VMODULE [unittest arguments, e.g. a class name]
"""

import os
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source folder clean
from vhost import ModuleProcess, SocketHost  # noqa: E402

VMODULE = None
SHORT, LONG = 512, 1024  # the template lengths a module has
NOTEPAD = 16 * 32
CAPACITIES = (1, 2, 3, 10, 257, 1000, 65536)
# How many pages a fill holds, and the template length of each, for a capacity and the module's
# template length. "half" is one page more than half: the first fill the old bound refused.
FILLS = {
    "empty": lambda capacity, length: (0, length),
    "half": lambda capacity, length: (min(capacity, capacity // 2 + 1), length),
    "full": lambda capacity, length: (capacity, length),
    "full, longest": lambda capacity, length: (capacity, LONG),
}


def template(page, length):
    """A template of its own for every page: 512 bytes of the module's template format (magic,
    version, count, quality, CRC-32 over all but bytes 8..11, contact map, 4 bytes a minutia),
    and in a long one a second half that names the page."""
    minutiae = 8
    data = bytearray(512)
    data[0:8] = b"VFT1" + bytes([1, minutiae, 80, 0])
    data[12:48] = b"\xff" * 36
    for i in range(minutiae):
        x, y = (page * 7 + i * 29) % 256, (page // 256 * 13 + i * 31) % 288
        data[48 + 4 * i:52 + 4 * i] = bytes([x, y & 0xFF, (y >> 8) | (i % 64) << 2, i * 32])
    data[8:12] = struct.pack("<I", zlib.crc32(bytes(data[0:8] + data[12:])))
    second = struct.pack(">I", page) * 128
    return bytes(data) + second[:length - 512]


def state_file(pages, length):
    """A version 2 state file: magic, version, address, password, registers, notepad, pages with
    their lengths, CRC-32 (big-endian) of all before it."""
    body = bytearray(b"VMODSTAT" + struct.pack(">II", 2, 0xFFFFFFFF))
    body += bytes([0x71, 0x9E, 0x3C, 0x5A, 6, 3, 2, 0]) + bytes(NOTEPAD)
    body += struct.pack(">I", pages)
    for page in range(pages):
        body += struct.pack(">II", page, length) + template(page, length)
    return bytes(body) + struct.pack(">I", zlib.crc32(body))


class StateRestartTests(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vm-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "module.state")

    def start(self, capacity, length):
        module = ModuleProcess(VMODULE, self.dir, "--capacity", str(capacity),
                               "--template-length", str(length), serial=False, usb=True,
                               state=self.state)
        module.start(expect_ready=False)
        self.addCleanup(lambda: module.alive() and module.stop())
        line = module.proc.stdout.readline()
        if line.strip() != b"ready":
            module.proc.kill()
            _, err = module.proc.communicate(timeout=30)
            self.fail("no restart: %r" % err.decode(errors="replace"))
        return module

    def stop(self, module):
        code, err = module.stop()
        self.assertEqual(code, 0, err.decode(errors="replace"))
        self.assertNotIn(b"Sanitizer", err)

    def check_pages(self, usb, pages, stored_length):
        code, values, _ = usb.command(0x1D)
        self.assertEqual((code, struct.unpack(">H", values[:2])[0]), (0, pages % 65536))
        for page in {0, pages // 2, pages - 1} if pages else ():
            self.assertEqual(usb.command(0x07, b"\x01" + struct.pack(">H", page))[0], 0, page)
            self.assertEqual(usb.send_command(0x08, b"\x01"), 0)
            self.assertEqual(usb.read(stored_length), (0, template(page, stored_length)), page)

    def test_every_capacity_length_and_fill_restarts(self):
        note = bytes(range(32))
        for capacity in CAPACITIES:
            for length in (SHORT, LONG):
                for fill, pages_of in FILLS.items():
                    pages, stored = pages_of(capacity, length)
                    with self.subTest(capacity=capacity, length=length, fill=fill):
                        with open(self.state, "wb") as f:
                            f.write(state_file(pages, stored))
                        module = self.start(capacity, length)
                        with SocketHost(module.usb) as usb:
                            # A flash write: the module writes its state file itself.
                            self.assertEqual(usb.command(0x18, b"\x05" + note)[0], 0)
                        self.stop(module)
                        module = self.start(capacity, length)
                        with SocketHost(module.usb) as usb:
                            self.check_pages(usb, pages, stored)
                            self.assertEqual(usb.command(0x19, b"\x05")[:2], (0, note))
                        self.stop(module)
                        # A module of the other length restarts on it too: the library keeps
                        # each template at the length it was stored with.
                        module = self.start(capacity, SHORT + LONG - length)
                        self.stop(module)


if __name__ == "__main__":
    VMODULE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
