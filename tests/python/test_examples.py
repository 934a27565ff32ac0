"""The examples in examples/python, each run as a user runs it, against a virtual module."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

import vantorapiex
from vantorapiex.testing import VirtualModule

from conftest import EXAMPLES, SOURCE
from test_layers import decode_png

RUN_SECONDS = 120


def run(script: str, *arguments: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run([sys.executable, os.path.join(EXAMPLES, script), *arguments],
                          capture_output=True, text=True, timeout=RUN_SECONDS)


def module_text(vmodule: VirtualModule, link: str) -> str:
    return f"serial:{vmodule.serial_path}@57600" if link == "serial" else f"{link}:0"


@pytest.mark.parametrize("link", ["usb", "udisk", "serial"])
def test_enroll_and_search(vmodule: VirtualModule, link: str) -> None:
    vmodule.place(1)
    done = run("enroll_and_search.py", "--module", module_text(vmodule, link))
    assert done.returncode == 0, done.stderr
    assert "enrolled at page 0" in done.stdout and "found at page 0" in done.stdout
    assert vmodule.status()["templates"] == "1"
    vmodule.lift()
    waited = run("enroll_and_search.py", "--module", module_text(vmodule, link), "--timeout", "0.3")
    assert waited.returncode == 1 and "no finger within 0.3 s" in waited.stderr


def test_save_and_restore_a_library(vmodule: VirtualModule, tmp_path: os.PathLike[str]) -> None:
    with vantorapiex.open_usb(0) as module:
        for finger, page in ((1, 0), (2, 17), (3, 300)):
            vmodule.place(finger)
            page_of = module.enroll()
            module.load(page_of, 1)
            module.delete(page_of)
            module.store(page)
        templates = {page: (module.load(page, 1), module.up_char(1))[1]
                     for page in module.used_pages()}
    saved = os.path.join(os.fspath(tmp_path), "library.bin")
    done = run("save_library.py", "--module", module_text(vmodule, "serial"), "save", saved)
    assert done.returncode == 0 and "saved 3 templates" in done.stdout, done.stderr
    with vantorapiex.open_usb(0) as module:
        module.empty()
    done = run("save_library.py", "--module", "udisk:0", "restore", saved)
    assert done.returncode == 0 and "restored 3 templates" in done.stdout, done.stderr
    with vantorapiex.open_usb(0) as module:
        assert sorted(templates) == module.used_pages() == [0, 17, 300]
        for page, template in templates.items():
            module.load(page, 2)
            assert module.up_char(2) == template

    with open(saved, "rb") as whole:
        data = whole.read()
    cut = os.path.join(os.fspath(tmp_path), "cut.bin")
    with open(cut, "wb") as out:
        out.write(data[:-10])
    with vantorapiex.open_usb(0) as module:
        module.empty()
    refused = run("save_library.py", "restore", cut)
    assert refused.returncode != 0 and "ends early" in refused.stderr
    assert vmodule.status()["templates"] == "0"  # nothing stored from a broken file


def test_grab_images(vmodule: VirtualModule, tmp_path: os.PathLike[str]) -> None:
    vmodule.place(4)
    folder = os.path.join(os.fspath(tmp_path), "images")
    done = run("grab_images.py", "--module", module_text(vmodule, "serial"), "--count", "2", folder)
    assert done.returncode == 0, done.stderr
    files = sorted(os.listdir(folder))
    assert files == ["press-001.png", "press-002.png"]
    images = []
    for name in files:
        with open(os.path.join(folder, name), "rb") as png:
            width, height, pixels = decode_png(png.read())
        assert (width, height) == (256, 288) and len(set(pixels)) > 4
        images.append(pixels)
    assert images[0] != images[1]  # two presses


def test_station_test_runs_under_the_plugin(request: pytest.FixtureRequest) -> None:
    program = request.config.getoption("vmodule_program")
    arguments = [sys.executable, "-m", "pytest", "-p", "vantorapiex.testing",
                 "-p", "no:cacheprovider", "-q", os.path.join(EXAMPLES, "station_test.py")]
    if program:
        arguments += ["--vmodule", program]
    done = subprocess.run(arguments, capture_output=True, text=True, timeout=RUN_SECONDS,
                          cwd=EXAMPLES)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "12 passed" in done.stdout


def doc_block(heading: str) -> str:
    """The first ```python block under `heading` of docs/python.md."""
    with open(os.path.join(SOURCE, "docs", "python.md"), encoding="utf-8") as doc:
        section = doc.read().split(f"\n## {heading}\n", 1)[1]
    return section.split("```python\n", 1)[1].split("```", 1)[0]


def test_docs_first_script_runs_as_written(vmodule: VirtualModule,
                                           tmp_path: os.PathLike[str]) -> None:
    vmodule.place(3)
    script = os.path.join(os.fspath(tmp_path), "first.py")
    with open(script, "w", encoding="utf-8") as out:
        out.write(doc_block("A first script") + "print(result)\n")
    done = subprocess.run([sys.executable, script], capture_output=True, text=True,
                          timeout=RUN_SECONDS, cwd=os.fspath(tmp_path))
    assert done.returncode == 0, done.stderr
    assert "SearchResult(found=True, page=0" in done.stdout
    with open(os.path.join(os.fspath(tmp_path), "press.png"), "rb") as png:
        assert decode_png(png.read())[:2] == (256, 288)


def test_docs_station_test_passes_under_the_plugin(request: pytest.FixtureRequest,
                                                   tmp_path: os.PathLike[str]) -> None:
    station = os.path.join(os.fspath(tmp_path), "test_station.py")
    with open(station, "w", encoding="utf-8") as out:
        out.write(doc_block("A station test with the pytest plugin"))
    arguments = [sys.executable, "-m", "pytest", "-p", "vantorapiex.testing",
                 "-p", "no:cacheprovider", "-q", station]
    program = request.config.getoption("vmodule_program")
    if program:
        arguments += ["--vmodule", program]
    done = subprocess.run(arguments, capture_output=True, text=True, timeout=RUN_SECONDS,
                          cwd=os.fspath(tmp_path))
    assert done.returncode == 0 and "3 passed" in done.stdout, done.stdout + done.stderr
