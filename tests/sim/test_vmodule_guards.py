"""The virtual module against hostile neighbours: a control client that never reads its
replies, a symbolic link planted where the state file's temporary file goes, and a umask that
would open its sockets to other users.

Usage: test_vmodule_guards.py PATH_TO_VMODULE [unittest arguments, e.g. a class name]
"""

import os
import select
import shutil
import socket
import stat
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
from vhost import ModuleProcess, SocketHost  # noqa: E402

VMODULE = None


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vm-guard-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def start(self, *options, umask=None, **links):
        folder = tempfile.mkdtemp(dir=self.dir)
        module = ModuleProcess(VMODULE, folder, *options, **links)
        previous = os.umask(umask) if umask is not None else None
        try:
            module.start()
        finally:
            if previous is not None:
                os.umask(previous)
        self.addCleanup(self.stop, module)
        return module

    def stop(self, module):
        if module.alive():
            code, err = module.stop()
            self.assertEqual(code, 0, err.decode(errors="replace"))


class ControlQueueTests(Case):
    COMMAND = b"status\n"
    OFFERED = 4 << 20  # bytes of commands the client tries to send without reading

    def test_client_that_never_reads(self):
        module = self.start(serial=False, usb=True)
        before = resident_bytes(module.proc.pid)
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        client.connect(module.ctl_path)
        client.setblocking(False)
        block = self.COMMAND * 1024
        sent = 0
        # Send until the offer is gone or the module has taken nothing for 2 s.
        while sent < self.OFFERED:
            _, writable, _ = select.select([], [client], [], 2.0)
            if not writable:
                break
            try:
                sent += client.send(block[sent % len(block):])
            except BlockingIOError:
                continue
        grown = resident_bytes(module.proc.pid) - before
        self.assertLess(sent, self.OFFERED, "the module stops taking commands it cannot answer")
        self.assertLess(grown, 32 << 20, "replies queued for the client stay bounded")

        # Every command sent is answered, in order, once the client reads.
        commands = sent // len(self.COMMAND)
        client.setblocking(True)
        client.settimeout(60.0)
        if sent % len(self.COMMAND):
            client.sendall(self.COMMAND[sent % len(self.COMMAND):])
            commands += 1
        received = bytearray()
        while received.count(b"\n") < commands:
            chunk = client.recv(1 << 16)
            self.assertTrue(chunk, "the module hung up")
            received += chunk
        lines = bytes(received).split(b"\n")[:commands]
        self.assertTrue(all(line.startswith(b"ok finger=") for line in lines))
        client.close()
        self.assertEqual(module.status()["templates"], "0", "other clients are served")


class StateTemporaryTests(Case):
    def test_planted_link_at_the_old_temporary_name(self):
        state = os.path.join(self.dir, "module.state")
        victim = os.path.join(self.dir, "victim")
        with open(victim, "wb") as f:
            f.write(b"another file of this user")
        module = self.start(serial=False, usb=True, state=state)
        # The name a save used to take, known to anyone who can list the processes.
        os.symlink(victim, "%s.%d.tmp" % (state, module.proc.pid))
        note = bytes(range(32))
        with SocketHost(module.usb) as usb:
            self.assertEqual(usb.command(0x18, b"\x03" + note)[0], 0)  # a flash write: a save
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"another file of this user")
        self.assertTrue(stat.S_ISREG(os.lstat(state).st_mode), "the state file is a file")
        self.stop(module)
        again = self.start(serial=False, usb=True, state=state)
        with SocketHost(again.usb) as usb:
            self.assertEqual(usb.command(0x19, b"\x03")[:2], (0, note))


class SocketModeTests(Case):
    def test_sockets_are_private_whatever_the_umask(self):
        for umask in (0o000, 0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                module = self.start(serial=False, usb=True, udisk=True, umask=umask)
                for path in (module.usb, module.udisk, module.ctl_path):
                    mode = os.lstat(path).st_mode
                    self.assertTrue(stat.S_ISSOCK(mode), path)
                    self.assertEqual(oct(stat.S_IMODE(mode)), oct(0o600), path)
                self.stop(module)


if __name__ == "__main__":
    VMODULE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
