#!/usr/bin/env python3
"""Captures images and writes each as a PNG file (no Pillow needed).

    grab_images.py [--module SPEC] [--count N] [--timeout S] FOLDER

Writes FOLDER/press-001.png, press-002.png, ...: one per finger press, waiting for each.
"""

from __future__ import annotations

import argparse
import os
import sys

import vantorapiex


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", default="usb:0", help="usb[:N], udisk[:N], serial:PATH[@BAUD]")
    parser.add_argument("--count", type=int, default=3, help="images to take")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds to wait for each")
    parser.add_argument("folder")
    options = parser.parse_args()
    os.makedirs(options.folder, exist_ok=True)
    try:
        with vantorapiex.open_module(options.module) as module:
            for number in range(1, options.count + 1):
                print(f"image {number} of {options.count}: put your finger on", flush=True)
                if not module.wait_for_finger(options.timeout):
                    print(f"no finger within {options.timeout:g} s", file=sys.stderr)
                    return 1
                path = os.path.join(options.folder, f"press-{number:03d}.png")
                module.up_image().save_png(path)
                print(path)
        return 0
    except vantorapiex.ModuleError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
