"""A small independent host for the virtual module, written from the packet protocol.

It speaks the module's frames over a pseudo-terminal (termios, 8N2, exclusive open) and over the
virtual USB/UDisk sockets (type byte, 4-byte little-endian length, payload), and starts and
stops vmodule processes. Only the standard library is used.
"""

import fcntl
import os
import select
import signal
import socket
import struct
import subprocess
import termios
import time

HEADER = b"\xEF\x01"
CMD, DATA, ANSWER, LAST = 0x01, 0x02, 0x07, 0x08
DEFAULT_ADDRESS = 0xFFFFFFFF
PASSWORD = bytes([0x71, 0x9E, 0x3C, 0x5A])
IMAGE_SIZE = 256 * 288
PACKED_SIZE = IMAGE_SIZE // 2
SPEEDS = {1: termios.B9600, 2: termios.B19200, 4: termios.B38400, 6: termios.B57600,
          12: termios.B115200}


def checksum(ident, payload):
    length = len(payload) + 2
    return (ident + (length >> 8) + (length & 0xFF) + sum(payload)) & 0xFFFF


def frame(ident, payload, address=DEFAULT_ADDRESS):
    length = len(payload) + 2
    return (HEADER + struct.pack(">IBH", address, ident, length) + bytes(payload) +
            struct.pack(">H", checksum(ident, payload)))


def parse_frame(block):
    """Returns (address, identifier, payload, checksum_ok) for a frame at the start of block."""
    if len(block) < 11 or block[:2] != HEADER:
        raise ValueError("no frame: %r" % bytes(block[:16]))
    address, ident, length = struct.unpack(">IBH", block[2:9])
    if length < 2 or len(block) < 9 + length:
        raise ValueError("short frame")
    payload = bytes(block[9:7 + length])
    (got,) = struct.unpack(">H", block[7 + length:9 + length])
    return address, ident, payload, got == checksum(ident, payload)


def pack_image(full):
    return bytes((full[2 * k] & 0xF0) | (full[2 * k + 1] >> 4) for k in range(len(full) // 2))


class SerialHost:
    """A host on the module's pseudo-terminal, opened and closed around each use."""

    def __init__(self, path, baud_multiple=6, address=DEFAULT_ADDRESS, packet_size=128):
        self.path, self.baud, self.address, self.packet_size = path, baud_multiple, address, packet_size
        self.fd = None
        self.pending = bytearray()

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *exc):
        self.close()

    def open(self):
        fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.ioctl(fd, termios.TIOCEXCL)
            attrs = termios.tcgetattr(fd)
            iflag, oflag, cflag, lflag, _, _, cc = attrs
            iflag &= ~(termios.IGNBRK | termios.BRKINT | termios.PARMRK | termios.ISTRIP |
                       termios.INLCR | termios.IGNCR | termios.ICRNL | termios.IXON)
            oflag &= ~termios.OPOST
            lflag &= ~(termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG |
                       termios.IEXTEN)
            cflag &= ~(termios.CSIZE | termios.PARENB)
            cflag |= termios.CS8 | termios.CSTOPB | termios.CLOCAL | termios.CREAD
            cc[termios.VMIN], cc[termios.VTIME] = 0, 0
            speed = SPEEDS[self.baud]
            termios.tcsetattr(fd, termios.TCSANOW, [iflag, oflag, cflag, lflag, speed, speed, cc])
        except Exception:
            os.close(fd)
            raise
        self.fd = fd
        self.pending = bytearray()

    def close(self):
        if self.fd is not None:
            try:
                fcntl.ioctl(self.fd, termios.TIOCNXCL)
            except OSError:
                pass
            os.close(self.fd)
            self.fd = None

    def send_raw(self, data, purge=True):
        if purge:
            termios.tcflush(self.fd, termios.TCIFLUSH)
            self.pending = bytearray()
        view = memoryview(bytes(data))
        while view:
            select.select([], [self.fd], [], 1.0)
            try:
                n = os.write(self.fd, view)
            except BlockingIOError:
                continue
            view = view[n:]

    def send(self, ident, payload, address=None, purge=True):
        self.send_raw(frame(ident, payload, self.address if address is None else address), purge)

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.fd], [], [], left)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except (BlockingIOError, OSError):
            return False
        self.pending += chunk
        return bool(chunk)

    def receive(self, timeout=3.0):
        """The next valid frame as (identifier, payload), or None when none came in time.

        Noise before EF 01 is skipped; a frame with a wrong checksum is rejected (None)."""
        deadline = time.monotonic() + timeout
        while True:
            start = self.pending.find(HEADER)
            if start < 0:
                del self.pending[:max(0, len(self.pending) - 1)]
            else:
                del self.pending[:start]
                if len(self.pending) >= 9:
                    (length,) = struct.unpack(">H", self.pending[7:9])
                    if 9 + length > 350 or length < 2:
                        del self.pending[:2]
                        continue
                    if len(self.pending) >= 9 + length:
                        _, ident, payload, ok = parse_frame(self.pending)
                        del self.pending[:9 + length]
                        return (ident, payload) if ok else None
            if not self._fill(deadline):
                return None

    def command(self, instruction, params=b"", timeout=3.0):
        """Sends a command; returns (code, values) of a valid answer, else None."""
        self.send(CMD, bytes([instruction]) + bytes(params))
        got = self.receive(timeout)
        if got is None or got[0] != ANSWER:
            return None
        return got[1][0], got[1][1:]

    def upload(self, instruction, params=b"", timeout=3.0):
        """Command followed by a data stream: (code, data, packet payload sizes)."""
        answer = self.command(instruction, params, timeout)
        if answer is None or answer[0] != 0:
            return answer, None, None
        data, sizes = bytearray(), []
        while True:
            got = self.receive(timeout)
            if got is None:
                return answer, None, sizes
            data += got[1]
            sizes.append(len(got[1]))
            if got[0] == LAST:
                return answer, bytes(data), sizes

    def download(self, instruction, params, data, packet_size=None):
        """Command, then the data as 02 packets and one 08 packet; returns the answer."""
        answer = self.command(instruction, params)
        if answer is None or answer[0] not in (0, 0xF0):
            return answer
        self.stream(data, packet_size)
        return answer

    def stream(self, data, packet_size=None):
        size = packet_size or self.packet_size
        out = bytearray()
        for offset in range(0, len(data), size):
            last = offset + size >= len(data)
            out += frame(LAST if last else DATA, data[offset:offset + size], self.address)
        self.send_raw(out, purge=False)


class SocketHost:
    """A host on a virtual USB (control steps) or UDisk (none) socket."""

    def __init__(self, path, usb=True, address=DEFAULT_ADDRESS):
        self.path, self.usb, self.address = path, usb, address
        self.sock = None

    def __enter__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5.0)
        self.sock.connect(self.path)
        return self

    def __exit__(self, *exc):
        self.sock.close()

    def message(self, kind, payload):
        self.sock.sendall(kind + struct.pack("<I", len(payload)) + bytes(payload))
        head = self._exact(5)
        (length,) = struct.unpack("<I", head[1:5])
        body = self._exact(length)
        expected = {b"C": b"c", b"W": b"w", b"R": b"r"}[kind]
        if head[:1] != expected or length < 1:
            raise AssertionError("bad reply %r to %r" % (head, kind))
        return body[0], body[1:]

    def _exact(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("module closed the link")
            data += chunk
        return bytes(data)

    def control(self, flag, length):
        if not self.usb:
            return 0
        block = bytearray(74)
        block[0] = flag
        block[2:4] = struct.pack("<H", length & 0xFFFF)
        block[6:8] = struct.pack("<H", 2)
        block[8] = 1
        status, _ = self.message(b"C", block)
        return status

    def write(self, data, flag=1):
        assert self.control(flag, len(data)) == 0
        status, _ = self.message(b"W", data)
        return status

    def read(self, length):
        assert self.control(1, length) == 0
        return self.message(b"R", struct.pack("<I", length))

    def send_command(self, instruction, params=b"", address=None):
        data = frame(CMD, bytes([instruction]) + bytes(params),
                     self.address if address is None else address)
        return self.write(data, flag=0)

    def command(self, instruction, params=b"", read_length=64):
        """Returns (code, values, checksum_ok) of the answer, or None when the read failed."""
        assert self.send_command(instruction, params) == 0
        status, block = self.read(read_length)
        if status != 0:
            return None
        _, ident, payload, ok = parse_frame(block)
        if ident != ANSWER:
            raise AssertionError("answer identifier %02X" % ident)
        return payload[0], payload[1:], ok


class ModuleProcess:
    """One vmodule process with its links in a private folder."""

    def __init__(self, binary, folder, *extra, serial=True, usb=True, udisk=False, state=None):
        self.folder = folder
        self.tty = os.path.join(folder, "tty") if serial else None
        self.usb = os.path.join(folder, "usb.sock") if usb else None
        self.udisk = os.path.join(folder, "udisk.sock") if udisk else None
        self.ctl_path = os.path.join(folder, "control.sock")
        self.state = state
        args = [binary, "--control", self.ctl_path]
        if serial:
            args += ["--serial", self.tty]
        if usb:
            args += ["--usb", self.usb]
        if udisk:
            args += ["--udisk", self.udisk]
        if state:
            args += ["--state", state]
        self.args = args + list(extra)
        self.proc = None

    def start(self, expect_ready=True):
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not expect_ready:
            return self
        ready, _, _ = select.select([self.proc.stdout], [], [], 15.0)
        line = self.proc.stdout.readline() if ready else b""
        if line.strip() != b"ready":
            self.proc.kill()
            _, err = self.proc.communicate()
            raise AssertionError("vmodule did not start: %r %r" % (line, err))
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.stop()

    def ctl_command(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5.0)
            s.connect(self.ctl_path)
            s.sendall(line.encode() + b"\n")
            reply = bytearray()
            while not reply.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
        return reply.decode().strip()

    def ctl(self, line):
        reply = self.ctl_command(line)
        if not reply.startswith("ok"):
            raise AssertionError("control %r: %r" % (line, reply))
        return reply

    def status(self):
        fields = {}
        for word in self.ctl("status").split()[1:]:
            key, _, value = word.partition("=")
            fields[key] = value
        return fields

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        _, err = self.proc.communicate(timeout=10)
        return self.proc.returncode, err

    def kill(self):
        self.proc.kill()
        self.proc.communicate(timeout=10)
