"""`pip install .` of the package into a virtual environment, offline, with Debian's
setuptools; the installed copy imports, says its version and registers the pytest plugin."""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile

import vantorapiex

from conftest import PACKAGE

INSTALL_SECONDS = 300


def test_pip_install_into_a_venv() -> None:
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")  # the build leaves files beside the sources
        shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("__pycache__"))
        venv = os.path.join(work, "venv")
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("LD_PRELOAD", "PYTHONPATH")}
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv],
                       check=True, timeout=INSTALL_SECONDS, env=environment)
        python = os.path.join(venv, "bin", "python")
        subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                        "--quiet", source], check=True, timeout=INSTALL_SECONDS,
                       env=environment, cwd=work)
        probe = ("import importlib.metadata as m, vantorapiex, vantorapiex.testing; "
                 "print(vantorapiex.__version__, m.version('vantorapiex'), "
                 "vantorapiex.__file__, "
                 "[e.value for e in m.entry_points(group='pytest11')])")
        done = subprocess.run([python, "-c", probe], check=True, capture_output=True,
                              text=True, timeout=INSTALL_SECONDS, env=environment, cwd=work)
        version, metadata, path, plugins = done.stdout.split(" ", 3)
        assert version == metadata == vantorapiex.__version__
        assert path.startswith(venv)
        assert "vantorapiex.testing" in plugins
