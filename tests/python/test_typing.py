"""mypy --strict over the package, its examples, its benchmark and these tests (Debian's
mypy)."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile

from conftest import EXAMPLES, PACKAGE, SOURCE

TESTS = os.path.dirname(os.path.abspath(__file__))
MYPY_SECONDS = 600


def test_mypy_strict() -> None:
    with tempfile.TemporaryDirectory() as cache:
        # mypy runs without the sanitizer runtime that the library under test may need.
        environment = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD",)}
        environment["MYPYPATH"] = os.pathsep.join([PACKAGE, TESTS])
        done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir", cache,
                               os.path.join(PACKAGE, "vantorapiex"), EXAMPLES, TESTS,
                               os.path.join(SOURCE, "bench", "python")],
                              capture_output=True, text=True, env=environment,
                              timeout=MYPY_SECONDS)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith("Success: no issues found")
