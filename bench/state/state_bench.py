"""What the virtual module's flash costs: a store (06) with --state against one without, at a
library of PAGES stored templates; the memory the module takes per stored template; and a search
(04) over the whole library, per 1,000 pages. The module runs as its own process; the host talks
to it over its USB socket.

Usage: state_bench.py PATH_TO_VMODULE [PAGES [LIBRARY]]
PAGES defaults to 10000; use a Release build. With LIBRARY (the path of libVantorAPIEx.so) the
stores are also timed through the library's PSStoreChar, as a host program makes them.
Both modules run at once and take turns of STORES stores, ROUNDS times: the figures are the
medians of the turns, and the ratio is that of the store with --state to the one without
(target: at most 2). Under `taskset -c N` host and modules share one core, and the store
without --state takes the time it takes on an idle machine, whatever else the machine runs.
"""

import os
import shutil
import statistics
import struct
import sys
import tempfile
import time
import ctypes
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "sim"))
sys.dont_write_bytecode = True
from vhost import ModuleProcess, SocketHost  # noqa: E402

ROUNDS = 8  # the two modules take turns, so that both see the machine as it is
STORES = 100  # stores timed in a round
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
        # On the disk before the module starts: its first sync must not write the file for us.
        f.flush()
        os.fsync(f.fileno())


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def time_stores(store, first_page):
    """Milliseconds a store takes, pages one after the other; store(page) returns the code."""
    started = time.perf_counter()
    for i in range(STORES):
        code = store(first_page + i)
        assert code == 0, code
    return (time.perf_counter() - started) * 1000 / STORES


def host_store(usb):
    return lambda page: usb.command(0x06, b"\x01" + struct.pack(">H", page))[0]


def library_store(api, handle):
    return lambda page: api.PSStoreChar(handle, ctypes.c_uint(0xFFFFFFFF), 1, page)


def open_library(api, socket_path):
    """A library handle on the module's USB socket."""
    os.environ["VANTOR_VIRTUAL_USB"] = socket_path
    handle = ctypes.c_void_p()
    assert api.PSOpenDeviceEx(ctypes.byref(handle), 0, 1, 6, 2, 0) == 0
    return handle


def main():
    vmodule = os.path.abspath(sys.argv[1])
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    api = ctypes.CDLL(os.path.abspath(sys.argv[3])) if len(sys.argv) > 3 else None
    capacity = pages + 2 * ROUNDS * STORES
    folder = tempfile.mkdtemp(prefix="state-bench-")
    plain_folder, state_folder = os.path.join(folder, "plain"), os.path.join(folder, "state")
    os.mkdir(plain_folder)
    os.mkdir(state_folder)
    try:
        state = os.path.join(state_folder, "module.state")
        with ModuleProcess(vmodule, plain_folder, "--capacity", str(capacity), serial=False,
                           usb=True) as plain:
            empty_kb = resident_kb(plain.proc.pid)
            with SocketHost(plain.usb) as usb:
                templates = capture_templates(plain, usb, FINGERS)
            state_file(state, templates, pages)
            with ModuleProcess(vmodule, state_folder, "--capacity", str(capacity), serial=False,
                               usb=True, state=state) as module:
                full_kb = resident_kb(module.proc.pid)
                times = {key: [] for key in ("host", "host state", "library", "library state")}
                with SocketHost(plain.usb) as plain_usb, SocketHost(module.usb) as state_usb:
                    for usb in (plain_usb, state_usb):
                        usb.send_command(0x09, b"\x01")
                        usb.write(templates[0])
                        assert usb.command(0x06, b"\x01" + struct.pack(">H", capacity - 1))[0] == 0
                    for turn in range(ROUNDS):
                        first = pages + turn * STORES
                        times["host"].append(time_stores(host_store(plain_usb), first))
                        times["host state"].append(time_stores(host_store(state_usb), first))
                    # Search the whole library for the first finger: page 0 is the lowest of
                    # its pages.
                    started = time.perf_counter()
                    for _ in range(SEARCHES):
                        code, values, _ = state_usb.command(0x04, b"\x01" + struct.pack(
                            ">HH", 0, capacity))
                        assert code == 0 and values[:2] == b"\x00\x00", (code, values)
                    search = (time.perf_counter() - started) * 1000 / SEARCHES
                if api:
                    # Buffer 1 still holds the template of each module; the library's handles
                    # take the sockets after the host has gone.
                    plain_handle = open_library(api, plain.usb)
                    state_handle = open_library(api, module.usb)
                    for turn in range(ROUNDS):
                        first = pages + (ROUNDS + turn) * STORES
                        times["library"].append(
                            time_stores(library_store(api, plain_handle), first))
                        times["library state"].append(
                            time_stores(library_store(api, state_handle), first))
                    api.PSCloseDeviceEx(plain_handle)
                    api.PSCloseDeviceEx(state_handle)
        median = {key: statistics.median(values) for key, values in times.items() if values}
        print("store without --state:           %8.3f ms (turns %s)"
              % (median["host"], " ".join("%.3f" % t for t in times["host"])))
        print("store with --state, %6d pages: %8.3f ms (turns %s)"
              % (pages, median["host state"], " ".join("%.3f" % t for t in times["host state"])))
        print("ratio (target at most 2):         %8.2f" % (median["host state"] / median["host"]))
        if api:
            print("PSStoreChar without --state:     %8.3f ms" % median["library"])
            print("PSStoreChar with --state:        %8.3f ms" % median["library state"])
            print("ratio (target at most 2):         %8.2f"
                  % (median["library state"] / median["library"]))
        print("memory per stored template:       %8.2f KB (target at most 2)"
              % ((full_kb - empty_kb) / pages))
        print("search:                           %8.2f ms per 1,000 pages"
              % (search * 1000 / pages))
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
