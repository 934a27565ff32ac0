"""What the virtual module's flash costs: a store (06) with --state against one without, at a
library of PAGES stored templates; the memory the module takes per stored template; and a search
(04) over the whole library, per 1,000 pages. The module runs as its own process; the host talks
to it over its USB socket.

Usage: state_bench.py PATH_TO_VMODULE [PAGES [LIBRARY]]
PAGES defaults to 10000; use a Release build. With LIBRARY (the path of libVantorAPIEx.so) the
stores are also timed through the library's PSStoreChar, as a host program makes them.
Prints one line per figure and the ratio of the store with --state to the one without
(target: at most 2).
"""

import os
import shutil
import struct
import sys
import tempfile
import time
import ctypes
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "sim"))
sys.dont_write_bytecode = True
from vhost import ModuleProcess, SocketHost  # noqa: E402

STORES = 400  # stores timed at each setting
SEARCHES = 5
FINGERS = 100  # different templates in the library, page n holding finger n % FINGERS
NOTEPAD = 16 * 32


def capture_templates(module, usb, count):
    """Templates of `count` synthetic fingers, as the module extracts them from its sensor."""
    templates = []
    for finger in range(1, count + 1):
        module.ctl("place %d" % finger)
        assert usb.command(0x01)[0] == 0
        assert usb.command(0x02, b"\x01")[0] == 0
        assert usb.send_command(0x08, b"\x01") == 0
        status, data = usb.read(512)
        assert status == 0 and len(data) == 512
        templates.append(bytes(data))
    return templates


def state_file(path, templates, pages):
    body = bytearray(b"VMODSTAT" + struct.pack(">II", 1, 0xFFFFFFFF))
    body += bytes([0x71, 0x9E, 0x3C, 0x5A, 6, 3, 2, 0]) + bytes(NOTEPAD)
    body += struct.pack(">I", pages)
    for page in range(pages):
        body += struct.pack(">I", page) + templates[page % len(templates)]
    with open(path, "wb") as f:
        f.write(bytes(body) + struct.pack(">I", zlib.crc32(body)))


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def time_stores(usb, template, first_page):
    """Milliseconds a store takes (buffer 1, one page after the other)."""
    usb.send_command(0x09, b"\x01")
    usb.write(template)
    started = time.perf_counter()
    for i in range(STORES):
        code = usb.command(0x06, b"\x01" + struct.pack(">H", first_page + i))[0]
        assert code == 0, code
    return (time.perf_counter() - started) * 1000 / STORES


def library_stores(library, socket_path, first_page):
    """Milliseconds a PSStoreChar takes through the library on the module's USB socket."""
    os.environ["VANTOR_VIRTUAL_USB"] = socket_path
    api = ctypes.CDLL(library)
    handle = ctypes.c_void_p()
    assert api.PSOpenDeviceEx(ctypes.byref(handle), 0, 1, 6, 2, 0) == 0
    try:
        started = time.perf_counter()
        for i in range(STORES):
            code = api.PSStoreChar(handle, ctypes.c_uint(0xFFFFFFFF), 1, first_page + i)
            assert code == 0, code
        return (time.perf_counter() - started) * 1000 / STORES
    finally:
        api.PSCloseDeviceEx(handle)


def main():
    vmodule = os.path.abspath(sys.argv[1])
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    library = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    capacity = pages + 2 * STORES
    folder = tempfile.mkdtemp(prefix="state-bench-")
    try:
        state = os.path.join(folder, "module.state")
        with ModuleProcess(vmodule, folder, "--capacity", str(capacity), serial=False,
                           usb=True) as plain:
            empty_kb = resident_kb(plain.proc.pid)
            with SocketHost(plain.usb) as usb:
                templates = capture_templates(plain, usb, FINGERS)
                without = time_stores(usb, templates[0], pages)
            if library:
                library_without = library_stores(library, plain.usb, pages + STORES)
        state_file(state, templates, pages)
        with ModuleProcess(vmodule, folder, "--capacity", str(capacity), serial=False, usb=True,
                           state=state) as module:
            full_kb = resident_kb(module.proc.pid)
            with SocketHost(module.usb) as usb:
                with_state = time_stores(usb, templates[0], pages)
                # Search the whole library for the first finger: page 0 is the lowest of its
                # pages.
                usb.send_command(0x09, b"\x01")
                usb.write(templates[0])
                started = time.perf_counter()
                for _ in range(SEARCHES):
                    code, values, _ = usb.command(0x04, b"\x01" + struct.pack(">HH", 0, capacity))
                    assert code == 0 and values[:2] == b"\x00\x00", (code, values)
                search = (time.perf_counter() - started) * 1000 / SEARCHES
            if library:
                library_with = library_stores(library, module.usb, pages + STORES)
        print("store without --state:          %8.3f ms" % without)
        print("store with --state at %6d pages: %8.3f ms" % (pages, with_state))
        print("ratio (target at most 2):        %8.2f" % (with_state / without))
        if library:
            print("PSStoreChar without --state:    %8.3f ms" % library_without)
            print("PSStoreChar with --state:       %8.3f ms" % library_with)
            print("ratio (target at most 2):        %8.2f" % (library_with / library_without))
        print("memory per stored template:      %8.2f KB (target at most 2)"
              % ((full_kb - empty_kb) / pages))
        print("search:                          %8.2f ms per 1,000 pages" % (search * 1000 / pages))
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
