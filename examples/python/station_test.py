"""A small station test as a pytest file, run against a virtual module by the plugin:

    pytest -p vantorapiex.testing station_test.py

The `module` fixture runs every test over USB, UDisk and serial; `vmodule` places fingers.
For a real module, give a fixture of your own named `module` that opens it.
"""

from __future__ import annotations

import vantorapiex
from vantorapiex.testing import VirtualModule

MIN_SCORE = 50
STATION_NOTE = b"station 1 passed"
NOTE_PAGE = 0


def test_module_answers_with_its_settings(module: vantorapiex.Module) -> None:
    parameters = module.read_parameters()
    assert parameters.capacity > 0
    assert parameters.security_level in range(1, 6)
    assert len(module.random()) == 4


def test_sensor_sees_a_finger(module: vantorapiex.Module, vmodule: VirtualModule) -> None:
    assert module.capture() is False  # nothing on the sensor yet
    vmodule.place(1)
    assert module.capture()
    image = module.up_image()
    assert len(set(image.pixels)) > 4  # ridges, not a flat image


def test_enroll_then_search_finds_the_finger(module: vantorapiex.Module,
                                             vmodule: VirtualModule) -> None:
    vmodule.place(2)
    page = module.enroll()
    assert module.capture()
    module.gen_char(1)
    result = module.search(1)
    assert result.found and result.page == page and result.score >= MIN_SCORE
    module.empty()
    assert module.template_count() == 0


def test_notepad_keeps_the_station_note(module: vantorapiex.Module) -> None:
    module.write_notepad(NOTE_PAGE, STATION_NOTE)
    assert module.read_notepad(NOTE_PAGE).rstrip(b"\0") == STATION_NOTE
