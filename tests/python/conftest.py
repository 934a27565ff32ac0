"""The project's tests of the Python package use its own plugin, as a user's tests would."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Iterator

import pytest


if TYPE_CHECKING:
    from vantorapiex.testing import VirtualModule

# Registered before anything imports it, so that pytest rewrites its asserts.
pytest_plugins = ["vantorapiex.testing"]

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADER = os.path.join(SOURCE, "api", "include", "VantorAPIEx.h")
EXPORTS = os.path.join(SOURCE, "tests", "api", "exported_functions.txt")
EXAMPLES = os.path.join(SOURCE, "examples", "python")
PACKAGE = os.path.join(SOURCE, "python")


@pytest.fixture
def second_vmodule(request: pytest.FixtureRequest,
                   monkeypatch: pytest.MonkeyPatch,
                   vmodule: VirtualModule) -> Iterator[VirtualModule]:
    """Another virtual module; the library counts it as USB and UDisk module 1."""
    from vantorapiex.testing import VirtualModule, virtual_module_folder

    program = request.config.getoption("vmodule_program")
    with virtual_module_folder() as folder, VirtualModule(folder, program=program) as other:
        monkeypatch.setenv("VANTOR_VIRTUAL_USB", f"{vmodule.usb_socket}:{other.usb_socket}")
        monkeypatch.setenv("VANTOR_VIRTUAL_UDISK",
                           f"{vmodule.udisk_socket}:{other.udisk_socket}")
        yield other


def fnv1a64(data: bytes) -> str:
    """The virtual module's digest of a burned code image, as its status shows it."""
    digest = 0xCBF29CE484222325
    for byte in data:
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{digest:016X}"
