"""Runs printbench-cli as a process against a vmodule process.

A module lives in a private folder with its pseudo-terminal link, its virtual USB socket and its
control socket; the command line is pointed at them through VANTOR_COM3 and VANTOR_VIRTUAL_USB.
Only the standard library is used.
"""

import json
import os
import select
import signal
import socket
import subprocess
import tempfile
import time

COM = 3  # the serial port number the tests give the module's pseudo-terminal


class Module:
    """One vmodule process; stopped by close()."""

    def __init__(self, binary, *options, serial=True, usb=True, udisk=False):
        self.folder = tempfile.mkdtemp(prefix="cli-vm-", dir="/tmp")
        self.tty = os.path.join(self.folder, "tty") if serial else None
        self.usb = os.path.join(self.folder, "usb.sock") if usb else None
        self.udisk = os.path.join(self.folder, "udisk.sock") if udisk else None
        self.control = os.path.join(self.folder, "control.sock")
        args = [binary, "--control", self.control]
        if serial:
            args += ["--serial", self.tty]
        if usb:
            args += ["--usb", self.usb]
        if udisk:
            args += ["--udisk", self.udisk]
        self.proc = subprocess.Popen(args + list(options), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 15.0)
        line = self.proc.stdout.readline() if ready else b""
        if line.strip() != b"ready":
            self.proc.kill()
            raise RuntimeError("vmodule did not start: %r %r" % (line, self.proc.stderr.read()))

    def ctl(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5.0)
            s.connect(self.control)
            s.sendall(line.encode() + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
        reply = reply.decode().strip()
        if not reply.startswith("ok"):
            raise AssertionError("control %r: %r" % (line, reply))
        return reply

    def env(self):
        """Environment that shows this module to the command line (and nothing else)."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("VANTOR_") and k != "PRINTBENCH_PASSWORD"}
        env["LANG"] = "C.UTF-8"
        # Station runs record their results in the module's folder, never in the user's.
        env["XDG_DATA_HOME"] = os.path.join(self.folder, "data")
        env.pop("PRINTBENCH_RESULTS", None)
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        if self.tty:
            env["VANTOR_COM%d" % COM] = self.tty
        if self.usb:
            env["VANTOR_VIRTUAL_USB"] = self.usb
        if self.udisk:
            env["VANTOR_VIRTUAL_UDISK"] = self.udisk
        return env

    def status(self):
        """The control socket's status line as a dictionary."""
        return dict(word.partition("=")[::2] for word in self.ctl("status").split()[1:])

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.communicate()
        subprocess.run(["rm", "-rf", self.folder])


class Result:
    def __init__(self, proc):
        self.code = proc.returncode
        self.out = proc.stdout.decode("utf-8")
        self.err = proc.stderr.decode("utf-8")

    def json(self):
        lines = [line for line in self.out.splitlines() if line.strip()]
        if len(lines) != 1:
            raise AssertionError("expected one JSON line, got %r (stderr %r)" % (self.out, self.err))
        return json.loads(lines[0])

    def __repr__(self):
        return "exit %d, out %r, err %r" % (self.code, self.out, self.err)


def run(cli, args, env=None, timeout=60, extra_env=None):
    env = dict(env if env is not None else os.environ)
    env.update(extra_env or {})
    proc = subprocess.run([cli] + list(args), env=env, capture_output=True, timeout=timeout)
    return Result(proc)


def start(cli, args, env):
    return subprocess.Popen([cli] + list(args), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def wait_for_line(stream, text, limit=10.0):
    """Reads a process's stream until a line holds text; the bytes read so far."""
    seen = b""
    deadline = time.monotonic() + limit
    while text.encode() not in seen:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([stream], [], [], max(left, 0))
        if not ready:
            raise AssertionError("no %r in %r" % (text, seen))
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise AssertionError("stream closed before %r: %r" % (text, seen))
        seen += chunk
    return seen


def run_group(module, argv):
    """Runs one test class of a test module: argv is <printbench-cli> <vmodule> <class>. The
    module's CLI and VMODULE are set first. Exits with the suite's outcome."""
    import sys
    import unittest
    module.CLI, module.VMODULE, group = argv[1], argv[2], argv[3]
    suite = unittest.defaultTestLoader.loadTestsFromName(group, module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
