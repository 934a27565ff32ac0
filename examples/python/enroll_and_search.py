#!/usr/bin/env python3
"""Enrolls a finger (two presses) at the first free page, then searches a third press.

    enroll_and_search.py [--module usb:0|udisk:0|serial:/dev/ttyUSB0@57600] [--timeout S]
"""

from __future__ import annotations

import argparse
import sys

import vantorapiex

PRESSES = 2


def wait_for_press(module: vantorapiex.Module, timeout: float, prompt: str) -> None:
    """Asks for a finger and waits until it is on the sensor."""
    print(prompt, flush=True)
    if not module.wait_for_finger(timeout):
        raise SystemExit(f"no finger within {timeout:g} s")


def enroll(module: vantorapiex.Module, timeout: float) -> int:
    """Two presses merged into one template, stored at the first free page."""
    for buffer in range(1, PRESSES + 1):
        wait_for_press(module, timeout, f"press {buffer} of {PRESSES}: put your finger on")
        module.gen_char(buffer)
    module.merge()
    used = set(module.used_pages())
    capacity = module.read_parameters().capacity
    page = next((p for p in range(capacity) if p not in used), None)
    if page is None:
        raise SystemExit("the library is full")
    module.store(page)
    return page


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", default="usb:0", help="usb[:N], udisk[:N], serial:PATH[@BAUD]")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds to wait for a finger")
    options = parser.parse_args()
    try:
        with vantorapiex.open_module(options.module) as module:
            page = enroll(module, options.timeout)
            print(f"enrolled at page {page}")
            wait_for_press(module, options.timeout, "now the same finger again, to search")
            module.gen_char(1)
            found = module.search(1)
            if not found.found:
                print("not found")
                return 1
            print(f"found at page {found.page}, score {found.score}")
            return 0 if found.page == page else 1
    except vantorapiex.ModuleError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
