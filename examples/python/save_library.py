#!/usr/bin/env python3
"""Saves every template of a module's library into one file, or puts a saved file back.

    save_library.py [--module SPEC] save FILE
    save_library.py [--module SPEC] restore FILE

The file: the 8 bytes "VLIBRARY", the number of templates (4 bytes), then per template its
page (4 bytes), its length (4 bytes) and its bytes; numbers little-endian. A save writes a new
file beside FILE and renames it over FILE, so FILE is whole or as it was.
"""

from __future__ import annotations

import argparse
import struct
import sys
from typing import BinaryIO

import vantorapiex

MAGIC = b"VLIBRARY"
NUMBER = struct.Struct("<I")
ENTRY = struct.Struct("<II")
BUFFER = 1
MAX_TEMPLATE = 2048


def save(module: vantorapiex.Module, path: str) -> int:
    """Writes every template of the library into `path`; returns how many."""
    pages = module.used_pages()
    parts = [MAGIC, NUMBER.pack(len(pages))]
    for page in pages:
        module.load(page, BUFFER)
        template = module.up_char(BUFFER)
        parts.append(ENTRY.pack(page, len(template)) + template)
    vantorapiex.write_file_atomically(path, b"".join(parts))
    return len(pages)


def read_exactly(source: BinaryIO, size: int, path: str) -> bytes:
    data = source.read(size)
    if len(data) != size:
        raise SystemExit(f"{path} ends early: not a whole saved library")
    return data


def restore(module: vantorapiex.Module, path: str) -> int:
    """Stores every template of `path` at its page; returns how many."""
    with open(path, "rb") as source:
        if read_exactly(source, len(MAGIC), path) != MAGIC:
            raise SystemExit(f"{path} is no saved library")
        (count,) = NUMBER.unpack(read_exactly(source, NUMBER.size, path))
        entries = []
        for _ in range(count):  # read it all before the module is changed
            page, length = ENTRY.unpack(read_exactly(source, ENTRY.size, path))
            if not 1 <= length <= MAX_TEMPLATE:
                raise SystemExit(f"{path}: a template of {length} bytes")
            entries.append((page, read_exactly(source, length, path)))
    for page, template in entries:
        module.down_char(template, BUFFER)
        module.store(page, BUFFER)
    return len(entries)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", default="usb:0", help="usb[:N], udisk[:N], serial:PATH[@BAUD]")
    parser.add_argument("action", choices=["save", "restore"])
    parser.add_argument("file")
    options = parser.parse_args()
    try:
        with vantorapiex.open_module(options.module) as module:
            if options.action == "save":
                print(f"saved {save(module, options.file)} templates to {options.file}")
            else:
                print(f"restored {restore(module, options.file)} templates from {options.file}")
        return 0
    except vantorapiex.ModuleError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
