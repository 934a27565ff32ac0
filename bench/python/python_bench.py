"""The cost of a call through the Python package beside the same call from C.

    python_bench.py --build BUILD_DIR [--rounds 7] [--write docs/performance.md]

Against one virtual USB module (vmodule without --realtime), each round runs the C program
python_bench_c and then the same calls through the package, in this process: a call that
needs no link (PSGetCharLen), a command round trip (PSTemplateNum) and a 73,728-byte image
upload (PSUpImage). The figures are the medians of the rounds' means. Targets: at most 20 us
more per call from Python, and the image upload at most 1.1 x the C time.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "python"))

CALLS_WITHOUT_LINK = 200000
ROUND_TRIPS = 2000
IMAGE_UPLOADS = 40
OVERHEAD_TARGET_US = 20.0
IMAGE_RATIO_TARGET = 1.1
BEGIN = "<!-- python_bench: begin -->"
END = "<!-- python_bench: end -->"
NS_PER_US = 1000.0


def mean_ns(call: Callable[[], object], times: int) -> float:
    start = time.perf_counter_ns()
    for _ in range(times):
        call()
    return (time.perf_counter_ns() - start) / times


def c_round(program: str) -> dict[str, float]:
    done = subprocess.run([program, str(CALLS_WITHOUT_LINK), str(ROUND_TRIPS),
                           str(IMAGE_UPLOADS)], check=True, capture_output=True, text=True)
    return {name: float(value) for name, value in
            (line.split() for line in done.stdout.splitlines())}


def python_round() -> dict[str, float]:
    import vantorapiex
    from vantorapiex import native
    figures = {"PSGetCharLen": mean_ns(vantorapiex.template_length, CALLS_WITHOUT_LINK)}
    with vantorapiex.open_usb(0) as module:
        figures["PSTemplateNum"] = mean_ns(module.template_count, ROUND_TRIPS)
        figures["PSUpImage"] = mean_ns(module.up_image, IMAGE_UPLOADS)
        handle, count = module._handle, ctypes.c_int(0)
        figures["PSTemplateNum (thin layer)"] = mean_ns(
            lambda: native.PSTemplateNum(handle, 0xFFFFFFFF, ctypes.byref(count)), ROUND_TRIPS)
    return figures


CALLS = [("PSGetCharLen", "template_length()", "PSGetCharLen"),
         ("PSTemplateNum", "Module.template_count()", "PSTemplateNum"),
         ("PSTemplateNum (thin layer)", "native.PSTemplateNum()", "PSTemplateNum"),
         ("PSUpImage", "Module.up_image()", "PSUpImage")]


def table(c: dict[str, float], py: dict[str, float]) -> tuple[str, bool]:
    lines = ["| C call | Python call | C (us) | Python (us) | Overhead (us) | Python / C | Target |",
             "|---|---|---:|---:|---:|---:|---|"]
    met = True
    for key, python_name, c_name in CALLS:
        c_us, py_us = c[c_name] / NS_PER_US, py[key] / NS_PER_US
        if c_name == "PSUpImage":
            ok = py_us / c_us <= IMAGE_RATIO_TARGET
            target = f"ratio <= {IMAGE_RATIO_TARGET}: {'met' if ok else 'MISSED'}"
        else:
            ok = py_us - c_us <= OVERHEAD_TARGET_US
            target = f"overhead <= {OVERHEAD_TARGET_US:g} us: {'met' if ok else 'MISSED'}"
        met = met and ok
        lines.append(f"| {c_name} | {python_name} | {c_us:.2f} | {py_us:.2f} | "
                     f"{py_us - c_us:.2f} | {py_us / c_us:.3f} | {target} |")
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
    os.replace(path + ".new", path)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="a (Release) build folder")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--write", help="Markdown file whose python_bench section to replace")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    os.environ["VANTORAPIEX_LIBRARY"] = os.path.join(build, "api", "libVantorAPIEx.so.2")
    from vantorapiex.testing import VirtualModule

    load = open("/proc/loadavg", encoding="ascii").read().split()[0]
    with tempfile.TemporaryDirectory(prefix="python-bench-") as folder, \
            VirtualModule(folder, program=os.path.join(build, "sim", "vmodule")) as virtual:
        os.environ["VANTOR_VIRTUAL_USB"] = virtual.usb_socket
        virtual.place(1)
        with __import__("vantorapiex").open_usb(0) as module:
            module.capture()  # an image in the buffer for the uploads
        c_rounds, python_rounds = [], []
        for _ in range(options.rounds):
            c_rounds.append(c_round(os.path.join(build, "bench", "python", "python_bench_c")))
            python_rounds.append(python_round())
    c = {k: statistics.median(r[k] for r in c_rounds) for k in c_rounds[0]}
    py = {k: statistics.median(r[k] for r in python_rounds) for k in python_rounds[0]}
    rows, met = table(c, py)
    section = (
        "Made with the commands above from a Release build; "
        f"{os.cpu_count()} cores, load average {load} at the start, Python "
        f"{sys.version.split()[0]}, medians of {options.rounds} rounds "
        f"({CALLS_WITHOUT_LINK} calls without a link, {ROUND_TRIPS} round trips, "
        f"{IMAGE_UPLOADS} image uploads of 73,728 bytes a round), the virtual USB module "
        "unpaced.\n\n" + rows)
    print(section, end="")
    if options.write:
        write_section(options.write, section)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
