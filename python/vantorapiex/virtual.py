"""A virtual module process (vmodule) for tests and demonstrations: serial pseudo-terminal, USB
and UDisk sockets, a state file and the control socket, all in one folder of its own. Needs no
pytest; the plugin vantorapiex.testing builds its fixtures on it."""

from __future__ import annotations

import os
import select
import shutil
import signal
import socket
import subprocess
import time
import types
from typing import Callable, Sequence

#: How long the process may take to say ``ready``, a control reply to come, a stop to end.
START_SECONDS = 15.0
REPLY_SECONDS = 10.0
STOP_SECONDS = 10.0
READY_LINE = b"ready"
VMODULE_VARIABLE = "VMODULE"
_REPLY_LIMIT = 4096
_POLL_SECONDS = 0.01


class VirtualModuleError(RuntimeError):
    """The virtual module could not be started, or refused a control command."""


def find_vmodule(explicit: str | None = None) -> str:
    """The vmodule program: `explicit`, else ``$VMODULE``, else ``vmodule`` on PATH."""
    candidate = explicit or os.environ.get(VMODULE_VARIABLE) or shutil.which("vmodule")
    if not candidate or not os.access(candidate, os.X_OK):
        raise VirtualModuleError(
            "vmodule not found: install the vmodule package, pass --vmodule PATH or set "
            f"{VMODULE_VARIABLE}")
    return candidate


class VirtualModule:
    """One vmodule process reachable over all three links at once.

    ``serial_path`` is the pseudo-terminal's symbolic link, ``usb_socket`` and ``udisk_socket``
    the sockets (hand them to the library in ``VANTOR_VIRTUAL_USB`` / ``VANTOR_VIRTUAL_UDISK``),
    ``state_file`` the module's flash. :meth:`control` sends one control command.
    """

    def __init__(self, folder: str | os.PathLike[str], *, program: str | None = None,
                 arguments: Sequence[str] = ()) -> None:
        self.folder = os.fspath(folder)
        self.program = find_vmodule(program)
        self.arguments = list(arguments)
        self.serial_path = os.path.join(self.folder, "serial")
        self.usb_socket = os.path.join(self.folder, "usb.sock")
        self.udisk_socket = os.path.join(self.folder, "udisk.sock")
        self.control_socket = os.path.join(self.folder, "control.sock")
        self.state_file = os.path.join(self.folder, "state.bin")
        self.log_file = os.path.join(self.folder, "vmodule.log")
        self._process: subprocess.Popen[bytes] | None = None
        self._control: socket.socket | None = None
        self._pending = b""

    def start(self) -> VirtualModule:
        """Starts the process and waits for its ``ready`` line."""
        os.makedirs(self.folder, exist_ok=True)
        command = [self.program, "--serial", self.serial_path, "--usb", self.usb_socket,
                   "--udisk", self.udisk_socket, "--control", self.control_socket,
                   "--state", self.state_file, *self.arguments]
        with open(self.log_file, "ab") as log:
            self._process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log,
                                             stdin=subprocess.DEVNULL)
        assert self._process.stdout is not None
        ready, _, _ = select.select([self._process.stdout], [], [], START_SECONDS)
        line = self._process.stdout.readline().strip() if ready else b""
        if line != READY_LINE:
            self.stop()
            raise VirtualModuleError(f"vmodule did not start ({' '.join(command)}): "
                                     f"{self.log()}")
        return self

    def log(self) -> str:
        """What the process wrote on standard error so far."""
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    @property
    def running(self) -> bool:
        """True while the process runs."""
        return self._process is not None and self._process.poll() is None

    def control(self, line: str) -> str:
        """Sends one control command and returns the reply after ``ok``; raises
        VirtualModuleError for an ``error`` reply."""
        if self._control is None:
            self._control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self._control.settimeout(REPLY_SECONDS)
            self._control.connect(self.control_socket)
        self._control.sendall(line.encode() + b"\n")
        while b"\n" not in self._pending:
            chunk = self._control.recv(_REPLY_LIMIT)
            if not chunk:
                raise VirtualModuleError(f"the control socket closed after {line!r}")
            self._pending += chunk
        reply, self._pending = self._pending.split(b"\n", 1)
        text = reply.decode()
        if not text.startswith("ok"):
            raise VirtualModuleError(f"{line!r}: {text}")
        return text[2:].strip()

    def status(self) -> dict[str, str]:
        """The ``status`` fields: ``templates``, ``level``, ``baud``, ``firmware`` and so on."""
        return dict(field.split("=", 1) for field in self.control("status").split())

    def place(self, finger: int, press: int | None = None) -> None:
        """Puts finger `finger` on the sensor (a new press each capture unless `press`)."""
        self.control(f"place {finger}" + ("" if press is None else f" {press}"))

    def lift(self) -> None:
        """Takes the finger off the sensor."""
        self.control("lift")

    def fail(self, instruction: int, code: int, count: int = 1) -> None:
        """The next `count` commands with `instruction` answer `code` and do nothing."""
        self.control(f"fail {instruction:02X} {code} {count}")

    def fault(self, kind: str) -> None:
        """Arms a fault of the next answer: noise, checksum, identifier, drop, stall <n>."""
        self.control(f"fault {kind}")

    def stop(self) -> None:
        """Stops the process (SIGTERM; SIGKILL if it does not end in time)."""
        if self._control is not None:
            self._control.close()
            self._control = None
        process, self._process = self._process, None
        if process is None:
            return
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process.stdout is not None:
            process.stdout.close()

    def __enter__(self) -> VirtualModule:
        return self.start()

    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: types.TracebackType | None) -> None:
        self.stop()


def wait_until(condition: Callable[[], bool], seconds: float) -> bool:
    """Polls `condition` until it holds or `seconds` pass."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() >= deadline:
            return False
        time.sleep(_POLL_SECONDS)
    return True
