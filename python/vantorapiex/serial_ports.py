"""Serial ports by path: the library opens COM numbers 1 to 16, each the path in
``VANTOR_COM<n>`` (else ``/dev/ttyUSB<n-1>``), looked up at every open.

A path is handed over without changing anything when it is already some port's: the
``VANTOR_COM<n>`` that names it, or ``/dev/ttyUSB<k>`` as COM k+1 while ``VANTOR_COM<k+1>`` is
unset. Any other path is set into ``VANTOR_COM16`` (:data:`BORROWED_PORT`) for the moment of the
open and the variable is put back right after it; the open link keeps its descriptor, so
nothing depends on the variable later. Opens by path take one lock, so two threads never borrow
the variable at once.

The library reads the environment from other threads too (the language of every text), and C
may not add or remove variables while another thread reads them: the array of variables can
move. So the borrowed variable is made to exist, empty (which the library takes as unset), when
this module is imported, and it is only ever given a new value, never removed.
"""

from __future__ import annotations

import contextlib
import os
import re
from typing import Iterator

FIRST_PORT = 1
LAST_PORT = 16
BORROWED_PORT = LAST_PORT
_USB_SERIAL = re.compile(r"/dev/ttyUSB(\d+)")


def variable(port: int) -> str:
    """The environment variable of COM `port`."""
    return f"VANTOR_COM{port}"


def path_of_port(port: int) -> str:
    """The path the library opens for COM `port`."""
    return os.environ.get(variable(port)) or f"/dev/ttyUSB{port - 1}"


def port_of_path(path: str) -> int | None:
    """The COM number that already leads to `path`, if any."""
    for port in range(FIRST_PORT, LAST_PORT + 1):
        if os.environ.get(variable(port)) == path:
            return port
    match = _USB_SERIAL.fullmatch(path)
    if match:
        port = int(match.group(1)) + 1
        if port <= LAST_PORT and not os.environ.get(variable(port)):
            return port
    return None


@contextlib.contextmanager
def port_for(path: str) -> Iterator[int]:
    """A COM number that leads to `path` while the block runs (callers hold the open lock)."""
    known = port_of_path(path)
    if known is not None:
        yield known
        return
    name = variable(BORROWED_PORT)
    before = os.environ.get(name, "")
    os.environ[name] = path
    try:
        yield BORROWED_PORT
    finally:
        os.environ[name] = before


os.environ.setdefault(variable(BORROWED_PORT), "")


def present_ports() -> list[str]:
    """Paths of COM 1 to 16 that exist now."""
    paths = (path_of_port(port) for port in range(FIRST_PORT, LAST_PORT + 1))
    return [path for path in paths if os.path.exists(path)]
