"""What the virtual module's flash costs: a store (06) with --state against one without, at a
library of PAGES stored templates; the memory the module takes per stored template; and a search
(04) over the whole library, per 1,000 pages. The module runs as its own process; the host talks
to it over its USB socket.

Usage: state_bench.py PATH_TO_VMODULE [PAGES]   (default 10000; use a Release build)
Prints one line per figure and the ratio of the store with --state to the one without
(target: at most 2).
"""

import os
import shutil
import struct
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "sim"))
sys.dont_write_bytecode = True
from vhost import ModuleProcess, SocketHost  # noqa: E402

STORES = 400  # stores timed at each setting
SEARCHES = 5
NOTEPAD = 16 * 32


def template(page):
    """A template of the module's format with 40 minutiae, its own for every page."""
    minutiae = 40
    data = bytearray(512)
    data[0:8] = b"VFT1" + bytes([1, minutiae, 80, 0])
    data[12:48] = b"\xff" * 36
    for i in range(minutiae):
        x, y = (page * 7 + i * 29) % 240 + 8, (page // 240 * 13 + i * 37) % 270 + 8
        data[48 + 4 * i:52 + 4 * i] = bytes([x, y & 0xFF, (y >> 8) | (i % 64) << 2,
                                             (i * 53 + page) % 256])
    data[8:12] = struct.pack("<I", zlib.crc32(bytes(data[0:8] + data[12:])))
    return bytes(data)


def state_file(path, pages):
    body = bytearray(b"VMODSTAT" + struct.pack(">II", 1, 0xFFFFFFFF))
    body += bytes([0x71, 0x9E, 0x3C, 0x5A, 6, 3, 2, 0]) + bytes(NOTEPAD)
    body += struct.pack(">I", pages)
    for page in range(pages):
        body += struct.pack(">I", page) + template(page)
    with open(path, "wb") as f:
        f.write(bytes(body) + struct.pack(">I", zlib.crc32(body)))


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def time_stores(usb, first_page):
    """Milliseconds a store takes (buffer 1, one page after the other)."""
    usb.send_command(0x09, b"\x01")
    usb.write(template(first_page))
    started = time.perf_counter()
    for i in range(STORES):
        code = usb.command(0x06, b"\x01" + struct.pack(">H", first_page + i))[0]
        assert code == 0, code
    return (time.perf_counter() - started) * 1000 / STORES


def main():
    vmodule = os.path.abspath(sys.argv[1])
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    capacity = pages + STORES
    folder = tempfile.mkdtemp(prefix="state-bench-")
    try:
        state = os.path.join(folder, "module.state")
        state_file(state, pages)
        with ModuleProcess(vmodule, folder, "--capacity", str(capacity), serial=False,
                           usb=True) as plain:
            empty_kb = resident_kb(plain.proc.pid)
            with SocketHost(plain.usb) as usb:
                without = time_stores(usb, pages)
        with ModuleProcess(vmodule, folder, "--capacity", str(capacity), serial=False, usb=True,
                           state=state) as module:
            full_kb = resident_kb(module.proc.pid)
            with SocketHost(module.usb) as usb:
                with_state = time_stores(usb, pages)
                # Search the whole library for the template of page 0.
                usb.send_command(0x09, b"\x01")
                usb.write(template(0))
                started = time.perf_counter()
                for _ in range(SEARCHES):
                    code, values, _ = usb.command(0x04, b"\x01" + struct.pack(">HH", 0, capacity))
                    assert code == 0 and values[:2] == b"\x00\x00", (code, values)
                search = (time.perf_counter() - started) * 1000 / SEARCHES
        print("store without --state:          %8.3f ms" % without)
        print("store with --state at %6d pages: %8.3f ms" % (pages, with_state))
        print("ratio (target at most 2):        %8.2f" % (with_state / without))
        print("memory per stored template:      %8.2f KB (target at most 2)"
              % ((full_kb - empty_kb) / pages))
        print("search:                          %8.2f ms per 1,000 pages" % (search * 1000 / pages))
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
