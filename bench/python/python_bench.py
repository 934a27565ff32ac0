"""The cost of a call through the Python package beside the same call from C.

    python_bench.py --build BUILD_DIR [--blocks 40] [--write docs/performance.md]

On one virtual USB module (vmodule without --realtime) and one open Module, blocks of calls
from C (python_bench_loops, loaded into this process: the same handle, the same moment) and
from Python alternate: a call that needs no link (PSGetCharLen), a command round trip
(PSTemplateNum) and a 73,728-byte image upload (PSUpImage). Each pair of blocks gives the
Python side's extra CPU time per call and its wall-time ratio; the table shows the medians of
the pairs, so that other work on the machine, which changes from moment to moment, meets both
sides alike. Targets: at most 20 us more per call from Python, and the image upload at most
1.1 x the C time.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import statistics
import sys
import tempfile
import time
from typing import Callable

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "python"))

ADDRESS = 0xFFFFFFFF
OVERHEAD_TARGET_US = 20.0
IMAGE_RATIO_TARGET = 1.1
BEGIN = "<!-- python_bench: begin -->"
END = "<!-- python_bench: end -->"
NS_PER_US = 1000.0
Figures = tuple[float, float]  # wall and CPU nanoseconds per call


def python_block(call: Callable[[], object], times: int) -> Figures:
    wall, cpu = time.perf_counter_ns(), time.thread_time_ns()
    for _ in range(times):
        call()
    return (time.perf_counter_ns() - wall) / times, (time.thread_time_ns() - cpu) / times


def c_block(loop: Callable[..., int], arguments: tuple[object, ...], times: int) -> Figures:
    wall, cpu = ctypes.c_double(), ctypes.c_double()
    code = loop(*arguments, ctypes.c_long(times), ctypes.byref(wall), ctypes.byref(cpu))
    if code != 0:
        raise RuntimeError(f"{loop.__name__} returned {code}")
    return wall.value, cpu.value


def pairs(c: Callable[[], Figures], python: Callable[[], Figures],
          blocks: int) -> dict[str, float]:
    """Medians over `blocks` alternating pairs: C and Python wall and CPU, the overhead and
    the wall ratio of each pair."""
    rows = []
    for block in range(blocks):
        first, second = (c, python) if block % 2 == 0 else (python, c)
        a, b = first(), second()
        c_fig, py_fig = (a, b) if first is c else (b, a)
        rows.append((c_fig[0], py_fig[0], c_fig[1], py_fig[1], py_fig[1] - c_fig[1],
                     py_fig[0] / c_fig[0] if c_fig[0] else float("inf")))
    keys = ("c_wall", "py_wall", "c_cpu", "py_cpu", "overhead", "ratio")
    return {key: statistics.median(row[i] for row in rows) for i, key in enumerate(keys)}


def measure(build: str, blocks: int) -> list[tuple[str, str, dict[str, float]]]:
    import vantorapiex
    from vantorapiex import native
    loops = ctypes.CDLL(os.path.join(build, "bench", "python", "python_bench_loops.so"))
    for name in ("LoopGetCharLen", "LoopTemplateNum", "LoopUpImage"):
        getattr(loops, name).restype = ctypes.c_int
    results = []
    with vantorapiex.open_usb(0) as module:
        handle = ctypes.c_void_p(module._handle.value)  # the Module's own link, for the C loops
        count = ctypes.c_int(0)
        cases: list[tuple[str, str, Callable[[], object], Callable[..., int], tuple[object, ...],
                          int]] = [
            ("PSGetCharLen", "template_length()", vantorapiex.template_length,
             loops.LoopGetCharLen, (), 20000),
            ("PSTemplateNum", "Module.template_count()", module.template_count,
             loops.LoopTemplateNum, (handle, ctypes.c_uint(ADDRESS)), 200),
            ("PSTemplateNum", "native.PSTemplateNum()",
             lambda: native.PSTemplateNum(handle, ADDRESS, ctypes.byref(count)),
             loops.LoopTemplateNum, (handle, ctypes.c_uint(ADDRESS)), 200),
            ("PSUpImage", "Module.up_image()", module.up_image, loops.LoopUpImage,
             (handle, ctypes.c_uint(ADDRESS)), 20),
        ]
        for c_name, python_name, call, loop, arguments, times in cases:
            figures = pairs(lambda: c_block(loop, arguments, times),
                            lambda: python_block(call, times), blocks)
            results.append((c_name, python_name, figures))
    return results


def table(results: list[tuple[str, str, dict[str, float]]]) -> tuple[str, bool]:
    lines = ["| C call | Python call | C wall (us) | Python wall (us) | Python / C | "
             "C CPU (us) | Python CPU (us) | Overhead (us) | Target |",
             "|---|---|---:|---:|---:|---:|---:|---:|---|"]
    met = True
    for c_name, python_name, f in results:
        us = {key: value / NS_PER_US for key, value in f.items() if key != "ratio"}
        if c_name == "PSUpImage":
            ok = f["ratio"] <= IMAGE_RATIO_TARGET
            target = f"wall ratio <= {IMAGE_RATIO_TARGET}: {'met' if ok else 'MISSED'}"
        else:
            ok = us["overhead"] <= OVERHEAD_TARGET_US
            target = f"overhead <= {OVERHEAD_TARGET_US:g} us: {'met' if ok else 'MISSED'}"
        met = met and ok
        lines.append(f"| {c_name} | {python_name} | {us['c_wall']:.2f} | {us['py_wall']:.2f} | "
                     f"{f['ratio']:.3f} | {us['c_cpu']:.2f} | {us['py_cpu']:.2f} | "
                     f"{us['overhead']:.2f} | {target} |")
    return "\n".join(lines) + "\n", met


def write_section(path: str, section: str) -> None:
    with open(path, encoding="utf-8") as doc:
        text = doc.read()
    block = f"{BEGIN}\n{section}{END}\n"
    if BEGIN in text and END in text:
        start, end = text.index(BEGIN), text.index(END) + len(END) + 1
        text = text[:start] + block + text[end:]
    else:
        text = text.rstrip("\n") + "\n\n" + block
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".new", path)  # a failed run leaves the old file whole


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="a (Release) build folder")
    parser.add_argument("--blocks", type=int, default=40, help="pairs of blocks per call")
    parser.add_argument("--write", help="Markdown file whose python_bench section to replace")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    os.environ["VANTORAPIEX_LIBRARY"] = os.path.join(build, "api", "libVantorAPIEx.so.2")
    import vantorapiex
    from vantorapiex.virtual import VirtualModule

    with open("/proc/loadavg", encoding="ascii") as loadavg:
        load = loadavg.read().split()[0]
    with tempfile.TemporaryDirectory(prefix="python-bench-") as folder, \
            VirtualModule(folder, program=os.path.join(build, "sim", "vmodule")) as virtual:
        os.environ["VANTOR_VIRTUAL_USB"] = virtual.usb_socket
        virtual.place(1)
        with vantorapiex.open_usb(0) as module:
            module.capture()  # an image in the buffer for the uploads
        results = measure(build, options.blocks)
    rows, met = table(results)
    section = (
        f"This run: {os.cpu_count()} cores, load average {load} at the start (other builds "
        f"and tests ran at the same time), Python {sys.version.split()[0]}, medians of "
        f"{options.blocks} pairs of blocks per call.\n\n" + rows)
    print(section, end="")
    if options.write:
        write_section(options.write, section)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
