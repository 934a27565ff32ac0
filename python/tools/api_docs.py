"""Writes the API reference of the package as HTML pages, from its docstrings (pydoc).

    api_docs.py OUTPUT_FOLDER INSTALLED_FOLDER

Run with the package on PYTHONPATH. The pages name the installed location of each module
(INSTALLED_FOLDER) rather than the build's, and carry no object addresses, so the same
sources give the same pages.
"""

from __future__ import annotations

import importlib
import os
import pydoc
import re
import sys

MODULES = [
    "vantorapiex", "vantorapiex.module", "vantorapiex.errors", "vantorapiex.codes",
    "vantorapiex.results", "vantorapiex.image", "vantorapiex.files", "vantorapiex.serial_ports",
    "vantorapiex.native", "vantorapiex.virtual", "vantorapiex.testing",
]
ADDRESS = re.compile(r" at 0x[0-9a-f]+")


def page(name: str, source_root: str, installed_root: str) -> str:
    module = importlib.import_module(name)
    html = pydoc.html.page(pydoc.describe(module), pydoc.html.document(module, name))
    return ADDRESS.sub("", html.replace(source_root, installed_root))


def main(output: str, installed_root: str) -> int:
    import vantorapiex
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(vantorapiex.__file__)))
    os.makedirs(output, exist_ok=True)
    for name in MODULES:
        target = os.path.join(output, name + ".html")
        with open(target + ".tmp", "w", encoding="utf-8") as out:
            out.write(page(name, source_root, installed_root))
        os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
