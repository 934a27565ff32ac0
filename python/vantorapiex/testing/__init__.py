"""pytest plugin: station tests against virtual modules, without hardware.

Enable it with ``pytest -p vantorapiex.testing`` or ``pytest_plugins = ["vantorapiex.testing"]``
in a conftest.py (an installed package registers it by itself). Fixtures:

``vmodule``
    a running :class:`VirtualModule` in the test's own folder (serial pseudo-terminal, USB and
    UDisk sockets, state file, control socket); ``VANTOR_VIRTUAL_USB`` and
    ``VANTOR_VIRTUAL_UDISK`` name its sockets for the test, so ``open_usb(0)`` reaches it.
``usb_module``, ``udisk_module``, ``serial_module``
    a :class:`vantorapiex.Module` open on that link, closed after the test.
``module``
    the same, once per link: a test that takes it runs three times (ids usb, udisk, serial).

The program is ``--vmodule PATH``, else ``$VMODULE``, else ``vmodule`` on PATH. Extra
command-line arguments of the virtual module come from a marker::

    @pytest.mark.vmodule("--capacity", "50", "--template-length", "1024")
    def test_small_library(module): ...
"""

from __future__ import annotations

import contextlib
import os
import shutil
import tempfile
from typing import Iterator

import pytest

from .. import Module, open_serial, open_udisk, open_usb
from ..virtual import VirtualModule, VirtualModuleError, find_vmodule, wait_until

__all__ = ["VirtualModule", "VirtualModuleError", "find_vmodule", "wait_until", "open_link",
           "virtual_module_folder", "LINKS"]

#: The link names of the ``module`` fixture's runs.
LINKS = ("usb", "udisk", "serial")
_MARKER = "vmodule"


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("vantorapiex", "virtual fingerprint modules")
    group.addoption("--vmodule", dest="vmodule_program", default=None, metavar="PATH",
                    help="the vmodule program (default: $VMODULE, else vmodule on PATH)")


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line("markers", f"{_MARKER}(*arguments): extra command-line arguments "
                            "of the virtual module the test gets")


def open_link(virtual: VirtualModule, link: str) -> Module:
    """Opens `virtual` over `link` ("usb", "udisk" or "serial" at its default 57600 baud).
    USB and UDisk find it through the variables the ``vmodule`` fixture sets."""
    if link == "usb":
        return open_usb(_index_of(virtual.usb_socket, "VANTOR_VIRTUAL_USB"))
    if link == "udisk":
        return open_udisk(_index_of(virtual.udisk_socket, "VANTOR_VIRTUAL_UDISK"))
    if link == "serial":
        return open_serial(virtual.serial_path)
    raise ValueError(f"unknown link {link!r}; one of {LINKS}")


def _index_of(path: str, variable: str) -> int:
    paths = os.environ.get(variable, "").split(":")
    if path not in paths:
        raise VirtualModuleError(f"{path} is not in {variable}")
    return paths.index(path)


@pytest.fixture
def vmodule(request: pytest.FixtureRequest,
            monkeypatch: pytest.MonkeyPatch) -> Iterator[VirtualModule]:
    """A running virtual module for this test, reachable over all three links."""
    arguments: list[str] = []
    for marker in request.node.iter_markers(_MARKER):
        arguments += [str(argument) for argument in marker.args]
    with virtual_module_folder() as folder:
        program = request.config.getoption("vmodule_program")
        with VirtualModule(folder, program=program, arguments=arguments) as virtual:
            monkeypatch.setenv("VANTOR_VIRTUAL_USB", virtual.usb_socket)
            monkeypatch.setenv("VANTOR_VIRTUAL_UDISK", virtual.udisk_socket)
            yield virtual


@contextlib.contextmanager
def virtual_module_folder() -> Iterator[str]:
    """A new private folder for a virtual module, removed afterwards. It lies in the system's
    temporary folder, not below the test's: a Unix socket path has room for 107 bytes only."""
    folder = tempfile.mkdtemp(prefix="vmodule-")
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def usb_module(vmodule: VirtualModule) -> Iterator[Module]:
    """The virtual module, open over USB."""
    with open_link(vmodule, "usb") as module:
        yield module


@pytest.fixture
def udisk_module(vmodule: VirtualModule) -> Iterator[Module]:
    """The virtual module, open over UDisk."""
    with open_link(vmodule, "udisk") as module:
        yield module


@pytest.fixture
def serial_module(vmodule: VirtualModule) -> Iterator[Module]:
    """The virtual module, open over its serial pseudo-terminal at 57600 baud."""
    with open_link(vmodule, "serial") as module:
        yield module


@pytest.fixture(params=LINKS)
def module(request: pytest.FixtureRequest, vmodule: VirtualModule) -> Iterator[Module]:
    """The virtual module open over each link in turn (the test runs once per link)."""
    with open_link(vmodule, request.param) as opened:
        yield opened
