"""End-to-end tests of vmodule through an independent host (vhost.py).

Usage: test_vmodule.py PATH_TO_VMODULE [unittest arguments, e.g. a class name]
"""

import os
import random
import select
import shutil
import signal
import socket
import struct
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
import vhost  # noqa: E402
from vhost import (CMD, DATA, LAST, PASSWORD, IMAGE_SIZE, PACKED_SIZE, ModuleProcess,
                   SerialHost, SocketHost, frame, pack_image, parse_frame)

VMODULE = None
SILENCE = 0.4  # how long a host listens before it decides that no answer comes


def u16(values, at=0):
    return struct.unpack(">H", values[at:at + 2])[0]


def page_params(buffer_id, page):
    return bytes([buffer_id]) + struct.pack(">H", page)


def search_params(buffer_id, start, count):
    return bytes([buffer_id]) + struct.pack(">HH", start, count)


class ModuleCase(unittest.TestCase):
    """Starts one module per test in a private folder."""
    options = ()
    links = {}

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vm-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.module = self.start_module(*self.options, **self.links)

    def start_module(self, *options, **links):
        folder = tempfile.mkdtemp(dir=self.dir)
        module = ModuleProcess(VMODULE, folder, *options, **links).start()
        self.addCleanup(self.stop_cleanly, module)
        return module

    def stop_cleanly(self, module):
        """Every module that is still running must stop on SIGTERM with exit code 0."""
        if not module.alive():
            return
        code, err = module.stop()
        self.assertEqual(code, 0, err.decode(errors="replace"))
        self.assertNotIn(b"Sanitizer", err)
        self.assertNotIn(b"runtime error", err)

    def serial(self, **kw):
        return SerialHost(self.module.tty, **kw)

    def usb(self):
        return SocketHost(self.module.usb, usb=True)

    def gen_from_finger(self, host, finger, buffer_id, press=None):
        self.module.ctl("place %d%s" % (finger, "" if press is None else " %d" % press))
        self.assertEqual(host.command(0x01)[0], 0)
        self.assertEqual(host.command(0x02, bytes([buffer_id]))[0], 0)

    def enroll(self, host, finger, page):
        self.gen_from_finger(host, finger, 1)
        self.gen_from_finger(host, finger, 2)
        self.assertEqual(host.command(0x05)[0], 0)
        self.assertEqual(host.command(0x06, page_params(1, page))[0], 0)

    def index_pages(self, host, capacity):
        pages = set()
        for index_page in range((capacity - 1) // 256 + 1):
            code, table = host.command(0x1F, bytes([index_page]))
            self.assertEqual((code, len(table)), (0, 32))
            for i, byte in enumerate(table):
                for j in range(8):
                    if byte >> j & 1:
                        pages.add(index_page * 256 + i * 8 + j)
        return pages


class SerialTests(ModuleCase):
    links = {"serial": True, "usb": True}

    def test_password_check_and_change(self):
        with self.serial() as host:
            for password, code in [(PASSWORD, 0), (PASSWORD[::-1], 19), (bytes(4), 19)]:
                self.assertEqual(host.command(0x13, password)[0], code, password.hex())
            self.assertEqual(host.command(0x12, b"\x01\x02\x03\x04")[0], 0)
            self.assertEqual(host.command(0x13, PASSWORD)[0], 19)
            self.assertEqual(host.command(0x13, b"\x01\x02\x03\x04")[0], 0)

    def test_capture_and_image_upload_on_both_links(self):
        with self.serial() as host:
            for instruction in (0x01, 0x29):
                self.assertEqual(host.command(instruction)[0], 2)
            self.module.ctl("place 1")
            self.assertEqual(host.command(0x29)[0], 0)
            answer, packed, sizes = host.upload(0x0A)
            self.assertEqual(answer[0], 0)
            self.assertEqual(len(packed), PACKED_SIZE)
            self.assertTrue(all(size == 128 for size in sizes[:-1]))
            self.assertTrue(0 < sizes[-1] <= 128)
            self.assertGreater(len(set(packed)), 8, "a fingerprint, not a blank image")
        with self.usb() as usb:
            self.assertEqual(usb.send_command(0x0A), 0)
            halves = []
            for _ in range(2):
                status, data = usb.read(36864)
                self.assertEqual((status, len(data)), (0, 36864))
                halves.append(data)
        self.assertEqual(pack_image(halves[0] + halves[1]), packed)

    def test_enroll_search_match(self):
        with self.serial() as host:
            self.enroll(host, 1, 5)
            self.gen_from_finger(host, 1, 1)
            for instruction in (0x04, 0x1B):
                code, values = host.command(instruction, search_params(1, 0, 1000))
                self.assertEqual(code, 0)
                self.assertEqual(u16(values), 5)
                self.assertGreaterEqual(u16(values, 2), 50)
            self.assertEqual(host.command(0x04, search_params(1, 6, 994))[0], 9)
            self.assertEqual(host.command(0x07, page_params(2, 5))[0], 0)
            code, values = host.command(0x03)
            self.assertEqual(code, 0)
            self.assertGreaterEqual(u16(values), 50)
            self.gen_from_finger(host, 2, 1)
            self.assertEqual(host.command(0x04, search_params(1, 0, 1000))[0], 9)
            code, values = host.command(0x03)
            self.assertEqual(code, 8)
            self.assertLess(u16(values), 50)
            code, values = host.command(0x1D)
            self.assertEqual((code, u16(values)), (0, 1))
            self.assertEqual(self.index_pages(host, 1000), {5})

    def test_merge_of_two_fingers_fails(self):
        with self.serial() as host:
            self.gen_from_finger(host, 1, 1)
            self.gen_from_finger(host, 2, 2)
            self.assertEqual(host.command(0x05)[0], 10)

    def test_enroll_and_identify_sequences(self):
        with self.serial() as host:
            self.assertEqual(host.command(0x10)[0], 2)
            self.module.ctl("place 3")
            code, values = host.command(0x10)
            self.assertEqual((code, u16(values)), (0, 0))
            code, values = host.command(0x11)
            self.assertEqual((code, u16(values)), (0, 0))
            self.module.ctl("place 4")
            self.assertEqual(host.command(0x11)[0], 9)
            code, values = host.command(0x10)
            self.assertEqual((code, u16(values)), (0, 1))

    def test_template_upload_download_round_trip(self):
        with self.serial() as host:
            self.gen_from_finger(host, 6, 1)
            answer, template, sizes = host.upload(0x08, b"\x01")
            self.assertEqual(answer[0], 0)
            self.assertEqual(sizes, [128, 128, 128, 128])
            self.gen_from_finger(host, 7, 2)
            self.assertEqual(host.command(0x03)[0], 8)
            self.assertEqual(host.download(0x09, b"\x02", template)[0], 0)
            self.gen_from_finger(host, 6, 1)
            code, values = host.command(0x03)
            self.assertEqual(code, 0)
            self.assertGreaterEqual(u16(values), 50)
            self.assertEqual(host.upload(0x08, b"\x03")[0][0], 13)  # nothing in buffer 3
        with self.usb() as usb:
            self.assertEqual(usb.send_command(0x08, b"\x02"), 0)
            status, data = usb.read(1024)
            self.assertEqual((status, data), (0, template + bytes(1024 - len(template))))

    def test_downloaded_image_enrolls(self):
        with self.usb() as usb:
            self.module.ctl("place 8")
            self.assertEqual(usb.command(0x01)[0], 0)
            usb.send_command(0x0A)
            image = usb.read(36864)[1] + usb.read(36864)[1]
        self.module.ctl("lift")
        with self.serial() as host:
            self.gen_from_finger(host, 9, 1)
            self.assertEqual(host.download(0x0B, b"", pack_image(image))[0], 0)
            self.assertEqual(host.command(0x02, b"\x02")[0], 0)
            self.gen_from_finger(host, 8, 1)
            code, values = host.command(0x03)
            self.assertEqual(code, 0, "features come from the downloaded image")

    def test_notepad(self):
        with self.serial() as host:
            pages = {0: os.urandom(32), 15: os.urandom(32)}
            for page, data in pages.items():
                self.assertEqual(host.command(0x18, bytes([page]) + data)[0], 0)
            for page, data in pages.items():
                self.assertEqual(host.command(0x19, bytes([page])), (0, data))
            self.assertEqual(host.command(0x19, b"\x01"), (0, bytes(32)))
            self.assertEqual(host.command(0x18, b"\x10" + bytes(32))[0], 28)
            self.assertEqual(host.command(0x19, b"\x10")[0], 28)

    def test_registers(self):
        with self.serial() as host:
            for reg, value, code in [(4, 3, 27), (4, 0, 27), (5, 0, 27), (5, 6, 27), (6, 4, 27),
                                     (7, 1, 26), (3, 1, 26), (5, 5, 0)]:
                self.assertEqual(host.command(0x0E, bytes([reg, value]))[0], code, (reg, value))
            code, table = host.command(0x0F)
            self.assertEqual((code, u16(table, 6)), (0, 5))
            self.module.ctl("place 1")
            self.assertEqual(host.command(0x01)[0], 0)
            self.assertEqual(host.command(0x0E, b"\x06\x00")[0], 0)
            answer, packed, sizes = host.upload(0x0A)
            self.assertEqual((len(packed), set(sizes)), (PACKED_SIZE, {32}))
            self.assertEqual(host.command(0x0E, b"\x04\x0C")[0], 0)  # answered at 57600
            self.assertIsNone(host.command(0x1D, timeout=SILENCE))
        with self.serial(baud_multiple=12) as host:
            self.assertEqual(host.command(0x1D)[0], 0)
        self.assertEqual(self.module.status()["baud"], "115200")

    def test_new_address_takes_effect(self):
        with self.serial() as host:
            self.assertEqual(host.command(0x15, b"\x00\x00\x00\x01")[0], 0)
            self.assertIsNone(host.command(0x1D, timeout=SILENCE))
        with self.serial(address=1) as host:
            self.assertEqual(host.command(0x1D)[0], 0)
        self.assertEqual(self.module.status()["address"], "00000001")

    def test_random_and_parameter_table(self):
        with self.serial() as host:
            first, second = host.command(0x14), host.command(0x14)
            self.assertEqual((first[0], len(first[1])), (0, 4))
            self.assertNotEqual(first[1], second[1])
            code, table = host.command(0x0F)
            self.assertEqual((code, len(table)), (0, 16))
            self.assertEqual(self.info_page(host)[:16], table)
            for instruction, params in [(0x17, b"\x01"), (0x1C, b"\x00"), (0x1E, b"\x12\x34")]:
                self.assertEqual(host.command(instruction, params)[0], 0, hex(instruction))

    def info_page(self, host):
        answer, page, _ = host.upload(0x16)
        self.assertEqual((answer[0], len(page)), (0, 512))
        return page


class InformationTests(ModuleCase):
    options = ("--capacity", "300", "--address", "12345678", "--packet-size", "3")
    links = {"serial": True, "usb": True}

    def test_information_page_on_both_links(self):
        with SerialHost(self.module.tty, address=0x12345678, packet_size=256) as host:
            answer, page, sizes = host.upload(0x16)
            self.assertEqual((answer[0], sizes), (0, [256, 256]))
        self.assertEqual(u16(page, 4), 300)
        self.assertEqual(u16(page, 6), 3)
        self.assertEqual(page[8:12], bytes.fromhex("12345678"))
        self.assertEqual((u16(page, 12), u16(page, 14)), (3, 6))
        for field in (page[28:36], page[36:44], page[52:60]):
            text = field.rstrip(b"\0")
            self.assertTrue(text and all(32 <= c < 127 for c in text), field)
        usb = SocketHost(self.module.usb, address=0x12345678)
        with usb:
            self.assertEqual(usb.send_command(0x16), 0)
            self.assertEqual(usb.read(512), (0, page))

    def test_library_pages_and_deletion(self):
        with SerialHost(self.module.tty, address=0x12345678) as host:
            self.gen_from_finger(host, 1, 1)
            for page in (0, 7, 8, 299):
                self.assertEqual(host.command(0x06, page_params(1, page))[0], 0)
            for params, code in [(page_params(1, 300), 11), (page_params(0, 1), 1),
                                 (page_params(4, 1), 1)]:
                self.assertEqual(host.command(0x06, params)[0], code, params.hex())
            self.assertEqual(self.index_pages(host, 300), {0, 7, 8, 299})
            self.assertEqual(host.command(0x1F, b"\x02")[0], 11)
            self.assertEqual(host.command(0x0C, struct.pack(">HH", 299, 2))[0], 11)
            self.assertEqual(host.command(0x0C, struct.pack(">HH", 7, 2))[0], 0)
            self.assertEqual(self.index_pages(host, 300), {0, 299})
            self.assertEqual(host.command(0x07, page_params(1, 7))[0], 12)
            self.assertEqual(host.command(0x0D)[0], 0)
            self.assertEqual(u16(host.command(0x1D)[1]), 0)
            self.assertEqual(host.command(0x04, search_params(1, 300, 10))[0], 11)
        with SerialHost(self.module.tty) as host:
            self.assertIsNone(host.command(0x1D, timeout=SILENCE), "another address")


class UsbTests(ModuleCase):
    links = {"serial": False, "usb": True, "udisk": True}

    def test_usb_commands_and_blocks(self):
        with self.usb() as usb:
            code, _, ok = usb.command(0x13, PASSWORD)
            self.assertEqual((code, ok), (0, True))
            self.assertEqual(usb.command(0x01)[0], 2)
            self.module.ctl("place 2")
            self.assertEqual(usb.command(0x01)[0], 0)
            # The image: a control step whose length field is 73728 & 0xFFFF, two reads.
            self.assertEqual(usb.send_command(0x0A), 0)
            self.assertEqual(usb.control(1, IMAGE_SIZE), 0)
            first = usb.message(b"R", struct.pack("<I", 36864))
            second = usb.read(36864)
            image = first[1] + second[1]
            self.assertEqual(len(image), IMAGE_SIZE)
            self.assertGreater(len(set(image)), 16)
            self.assertEqual(usb.read(64)[0] != 0, True, "nothing left to read")
            # Download it back in four quarters, rows top first; it then gives features.
            self.module.ctl("lift")
            self.assertEqual(usb.send_command(0x0B), 0)
            for q in range(4):
                self.assertEqual(usb.write(image[q * 18432:(q + 1) * 18432]), 0)
            self.assertEqual(usb.command(0x02, b"\x01")[0], 0)
            self.assertEqual(usb.send_command(0x0A), 0)
            self.assertEqual(usb.read(36864)[1] + usb.read(36864)[1], image)
            code, values, _ = usb.command(0x19, b"\x00", read_length=512)
            self.assertEqual((code, values), (0, bytes(32)))

    def test_usb_enroll_and_search(self):
        with self.usb() as usb:
            self.enroll(usb, 1, 5)
            self.gen_from_finger(usb, 1, 1)
            code, values, ok = usb.command(0x04, search_params(1, 0, 1000))
            self.assertEqual((code, u16(values), ok), (0, 5, True))
            self.assertGreaterEqual(u16(values, 2), 50)
            self.gen_from_finger(usb, 2, 1)
            self.assertEqual(usb.command(0x04, search_params(1, 0, 1000))[0], 9)
            code, values, _ = usb.command(0x1D)
            self.assertEqual((code, u16(values)), (0, 1))

    def test_usb_template_round_trip(self):
        with self.usb() as usb:
            for finger, buffer_id in [(1, 1), (2, 2)]:
                self.module.ctl("place %d" % finger)
                self.assertEqual(usb.command(0x01)[0], 0)
                self.assertEqual(usb.command(0x02, bytes([buffer_id]))[0], 0)
            self.assertEqual(usb.command(0x03)[0], 8)
            self.assertEqual(usb.send_command(0x08, b"\x01"), 0)
            status, template = usb.read(512)
            self.assertEqual(usb.send_command(0x09, b"\x02"), 0)
            self.assertEqual(usb.write(template), 0)
            code, values, _ = usb.command(0x03)
            self.assertEqual(code, 0)
            self.assertGreaterEqual(u16(values), 50)

    def test_udisk_has_no_control_step(self):
        with SocketHost(self.module.udisk, usb=False) as udisk:
            self.assertNotEqual(udisk.message(b"C", bytes(74))[0], 0)
            self.module.ctl("place 3")
            self.assertEqual(udisk.command(0x01)[0], 0)
            self.assertEqual(udisk.command(0x02, b"\x01")[0], 0)
            self.assertEqual(udisk.send_command(0x08, b"\x01"), 0)
            status, template = udisk.read(512)
            self.assertEqual((status, len(template)), (0, 512))
            code, values, _ = udisk.command(0x1D)
            self.assertEqual(code, 0)

    def test_one_host_at_a_time(self):
        first = self.usb().__enter__()
        second = self.usb().__enter__()
        try:
            second.sock.settimeout(SILENCE)
            second.sock.sendall(b"C" + struct.pack("<I", 74) + bytes(74))
            with self.assertRaises(socket.timeout):
                second.sock.recv(16)
            self.assertEqual(first.control(0, 12), 0)
            first.__exit__()
            second.sock.settimeout(5.0)
            self.assertEqual(second.sock.recv(6), b"c" + struct.pack("<I", 1) + b"\x00")
        finally:
            second.__exit__()

    def test_burn_on_usb(self):
        with self.usb() as usb:
            self.assertEqual(usb.send_command(0x1A, b"\x01"), 0)
            for q in range(4):
                self.assertEqual(usb.write(bytes(18432)), 0)
            self.assertNotEqual(usb.read(64)[0], 0, "a USB burn sends no answer")
        self.assertEqual(self.module.status()["burns"], "1")


class BurnTests(ModuleCase):
    links = {"serial": True, "usb": False}

    def test_serial_burn(self):
        with self.serial() as host:
            for length, final in [(65792, 0), (65792 - 256, 0xF4), (65792 + 1, 0xF5)]:
                answer = host.download(0x1A, b"\x01", os.urandom(length))
                self.assertEqual(answer[0], 0xF0)
                got = host.receive(8.0)
                self.assertIsNotNone(got, length)
                self.assertEqual((got[0], got[1][0]), (vhost.ANSWER, final), length)
        self.assertEqual(self.module.status()["burns"], "1")


class BaudTests(ModuleCase):
    options = ("--baud", "2")
    links = {"serial": True, "usb": False}

    def test_module_answers_only_at_its_speed(self):
        with self.serial(baud_multiple=6) as host:
            self.assertIsNone(host.command(0x13, PASSWORD, timeout=SILENCE))
        with self.serial(baud_multiple=2) as host:
            self.assertEqual(host.command(0x13, PASSWORD)[0], 0)

    def test_realtime_pacing_still_delivers_whole_stream(self):
        module = self.start_module("--realtime", "--baud", "12", serial=True, usb=False)
        module.ctl("place 1")
        with SerialHost(module.tty, baud_multiple=12) as host:
            self.assertEqual(host.command(0x01)[0], 0)
            started = time.monotonic()
            answer, page, sizes = host.upload(0x16)
            elapsed = time.monotonic() - started
            self.assertEqual(len(page), 512)
        wire_bytes = 12 + 11 * len(sizes) + len(page)
        self.assertGreaterEqual(elapsed, 0.8 * wire_bytes * 11 / 115200, "output is paced")


class FaultTests(ModuleCase):
    links = {"serial": True, "usb": True}

    def raw_answer(self, host, instruction):
        host.send(CMD, bytes([instruction]))
        deadline = time.monotonic() + 2.0
        while host._fill(deadline) and len(host.pending) < 64:
            pass
        time.sleep(0.05)
        host._fill(time.monotonic() + 0.05)
        return bytes(host.pending)

    def test_answer_faults_on_serial(self):
        with self.serial() as host:
            self.module.ctl("fault checksum")
            self.assertIsNone(host.command(0x1D, timeout=1.0))
            self.module.ctl("fault identifier")
            raw = self.raw_answer(host, 0x1D)
            self.assertEqual(parse_frame(raw)[1:4:2], (vhost.DATA, True))
            self.module.ctl("fault noise")
            raw = self.raw_answer(host, 0x1D)
            self.assertNotEqual(raw[:2], b"\xEF\x01")
            host.pending = bytearray(raw)
            self.assertEqual(host.receive(1.0)[0], vhost.ANSWER, "noise is skipped")
            self.assertEqual(host.command(0x1D)[0], 0, "faults act once")

    def test_answer_faults_on_usb(self):
        with self.usb() as usb:
            self.module.ctl("fault checksum")
            self.assertEqual(usb.command(0x1D)[2], False)
            self.module.ctl("fault identifier")
            with self.assertRaises(AssertionError):
                usb.command(0x1D)
            self.module.ctl("fault noise")
            usb.send_command(0x1D)
            status, block = usb.read(64)
            self.assertEqual(status, 0)
            self.assertNotEqual(block[:2], b"\xEF\x01")
            self.module.ctl("fault drop")
            usb.send_command(0x1D)
            with self.assertRaises(ConnectionError):
                usb.read(64)
        with self.usb() as usb:
            self.assertEqual(usb.command(0x1D)[:2], (0, b"\x00\x00"))

    def test_drop_on_serial_hangs_up_and_relinks(self):
        with self.serial() as host:
            self.module.ctl("fault drop")
            host.send(CMD, b"\x1D")
            poller = select.poll()
            poller.register(host.fd, select.POLLIN)
            events = poller.poll(3000)
            self.assertTrue(events and events[0][1] & select.POLLHUP, "the host's line hangs up")
        with self.serial() as host:
            self.assertEqual(host.command(0x1D)[0], 0)

    def test_stalled_upload(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.assertEqual(host.command(0x01)[0], 0)
            self.module.ctl("fault stall 3")
            answer, data, sizes = host.upload(0x0A, timeout=1.0)
            self.assertEqual((answer[0], data, sizes), (0, None, [128, 128, 128]))
            self.assertEqual(len(host.upload(0x0A)[1]), PACKED_SIZE)
        with self.usb() as usb:
            self.module.ctl("fault stall 0")
            usb.send_command(0x0A)
            self.assertNotEqual(usb.read(36864)[0], 0)

    def test_forced_codes(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.module.ctl("fail 01 3 2")
            self.assertEqual([host.command(0x01)[0] for _ in range(3)], [3, 3, 0])
            self.module.ctl("fail 1D 24")
            self.assertEqual([host.command(0x1D)[0] for _ in range(2)], [24, 0])
        with self.usb() as usb:
            self.module.ctl("fail 0a 15")
            usb.send_command(0x0A)
            self.assertNotEqual(usb.read(36864)[0], 0, "a forced USB transfer fails")


class RobustnessTests(ModuleCase):
    links = {"serial": True, "usb": True}

    def test_bad_frames_on_serial(self):
        good = frame(CMD, b"\x1D")
        bad_sum = bytearray(good)
        bad_sum[-1] ^= 1
        cases = [
            ("bad checksum", bytes(bad_sum), 1),
            ("length 0", b"\xEF\x01\xFF\xFF\xFF\xFF\x01\x00\x00", None),
            ("length beyond 350", b"\xEF\x01\xFF\xFF\xFF\xFF\x01\x01\x60" + bytes(400), None),
            ("empty command", frame(CMD, b""), 1),
            ("unknown instruction", frame(CMD, b"\x50"), 1),
            ("short parameters", frame(CMD, b"\x06\x01"), 1),
            ("other address", frame(CMD, b"\x1D", 0x00000001), None),
            ("data packet", frame(DATA, b"\x1D"), None),
            ("noise only", bytes(random.Random(5).choice(range(0, 0xEF)) for _ in range(2000)),
             None),
        ]
        with self.serial() as host:
            for name, data, code in cases:
                host.send_raw(data)
                got = host.receive(SILENCE if code is None else 3.0)
                self.assertEqual(None if got is None else got[1][0], code, name)
                self.assertEqual(host.command(0x1D)[0], 0, "answers after: " + name)

    def test_out_of_range_arguments(self):
        cases = [(0x07, page_params(1, 1000), 11), (0x07, page_params(1, 65535), 11),
                 (0x07, page_params(1, 3), 12), (0x07, page_params(0, 3), 1),
                 (0x02, b"\x04", 1), (0x04, search_params(4, 0, 10), 1),
                 (0x04, search_params(1, 0, 0), 9), (0x1F, b"\x04", 11),
                 (0x0C, struct.pack(">HH", 999, 2), 11), (0x08, b"\x00", 1),
                 (0x09, b"\x05", 1), (0x1C, b"\x09", 1), (0x05, b"", 10)]
        with self.serial() as host:
            for instruction, params, code in cases:
                self.assertEqual(host.command(instruction, params)[0], code,
                                 "%02X %s" % (instruction, params.hex()))

    def test_over_long_downloads(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.assertEqual(host.command(0x01)[0], 0)
            before = host.upload(0x0A)[1]
            self.assertEqual(host.download(0x0B, b"", bytes(PACKED_SIZE + 1000))[0], 0)
            self.assertEqual(host.download(0x09, b"\x01", os.urandom(5000))[0], 0)
            self.assertEqual(host.upload(0x0A)[1], before, "an over-long image is dropped")
            self.assertEqual(host.upload(0x08, b"\x01")[0][0], 13, "and the template too")
        with self.usb() as usb:
            self.assertEqual(usb.send_command(0x0B), 0)
            self.assertEqual(usb.write(bytes(65536)), 0)
            self.assertEqual(usb.write(bytes(65536)), 0)
            self.assertEqual(usb.command(0x1D)[0], 0)

    def test_new_command_ends_an_unfinished_stream(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.assertEqual(host.command(0x01)[0], 0)
            for _ in range(3):
                self.assertEqual(host.command(0x0A)[0], 0)
                self.assertEqual(host.receive()[0], DATA)
                host.send(CMD, b"\x1D")
                # Whatever still comes (stale packets, the answer) until the line is quiet:
                # the stream's last packet must not be among it.
                while host._fill(time.monotonic() + SILENCE):
                    pass
                self.assertNotIn(LAST, self.valid_frame_ids(bytes(host.pending)))
                self.assertEqual(host.command(0x1D), (0, b"\x00\x00"))

    @staticmethod
    def valid_frame_ids(data):
        ids, at = [], data.find(b"\xEF\x01")
        while at >= 0:
            try:
                _, ident, _, ok = parse_frame(data[at:])
                if ok:
                    ids.append(ident)
            except ValueError:
                pass
            at = data.find(b"\xEF\x01", at + 1)
        return ids

    def test_bad_socket_messages(self):
        cases = [b"X" + struct.pack("<I", 0), b"W" + struct.pack("<I", 0xFFFFFFFF)]
        for data in cases:
            with self.usb() as usb:
                usb.sock.sendall(data)
                self.assertEqual(usb.sock.recv(16), b"", data)
        with self.usb() as usb:
            self.assertNotEqual(usb.message(b"R", struct.pack("<I", 0))[0], 0)
            self.assertNotEqual(usb.message(b"R", b"\x01")[0], 0)
            self.assertNotEqual(usb.message(b"C", bytes(10))[0], 0)
            self.assertEqual(usb.command(0x1D)[0], 0)

    def test_control_commands(self):
        for line in ["", "jump", "place", "place 0", "place x", "place 1 2 3", "fail 1FF 1",
                     "fail 01", "fail 01 300", "fail 01 1 0", "fault", "fault fire",
                     "fault stall", "fault stall -1", "auto maybe", "lift now"]:
            self.assertTrue(self.module.ctl_command(line).startswith("error"), line)
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5.0)
            s.connect(self.module.ctl_path)
            s.sendall(b"x" * 5000)
            reply = s.recv(100)
            self.assertTrue(reply.startswith(b"error"), reply)
        status = self.module.status()
        self.assertEqual((status["finger"], status["auto"], status["templates"]),
                         ("none", "off", "0"))
        self.module.ctl("place 12 4")
        self.assertEqual((self.module.status()["finger"], self.module.status()["press"]),
                         ("12", "4"))

    def test_auto_mode(self):
        self.module.ctl("auto on")
        with self.serial() as host:
            answers = [host.command(0x01)[0] for _ in range(4)]
            self.assertEqual(answers, [2, 2, 0, 2], "lands after two no-finger answers, lifts")
            finger = self.module.status()["auto_finger"]
            code, values = 2, b""
            while code == 2:
                code, values = host.command(0x10)
            self.assertEqual(code, 0)
            self.assertEqual(int(self.module.status()["auto_finger"]), int(finger) + 1)


class StateTests(ModuleCase):
    options = ()
    links = {"serial": True, "usb": True}

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vm-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "module.state")

    def start(self, *options, **links):
        self.module = self.start_module(*options, state=self.state, **(links or self.links))
        return self.module

    def test_library_notepad_password_survive_restart(self):
        self.start()
        note = os.urandom(32)
        with self.serial() as host:
            self.enroll(host, 1, 5)
            self.assertEqual(host.command(0x18, b"\x02" + note)[0], 0)
            self.assertEqual(host.command(0x12, b"\xAA\xBB\xCC\xDD")[0], 0)
            self.assertEqual(host.command(0x0E, b"\x05\x04")[0], 0)
        code, err = self.module.stop()
        self.assertEqual(code, 0, err)
        for path in (self.module.tty, self.module.usb, self.module.ctl_path):
            self.assertFalse(os.path.lexists(path), path)
        self.start()
        with self.serial() as host:
            self.assertEqual(host.command(0x13, b"\xAA\xBB\xCC\xDD")[0], 0)
            self.assertEqual(host.command(0x19, b"\x02"), (0, note))
            self.assertEqual(u16(host.command(0x0F)[1], 6), 4)
            self.assertEqual(self.index_pages(host, 1000), {5})
            self.gen_from_finger(host, 1, 1)
            code, values = host.command(0x04, search_params(1, 0, 1000))
            self.assertEqual((code, u16(values)), (0, 5))

    def test_kill_during_store_burst_leaves_loadable_file(self):
        for delay in (0.05, 0.2, 0.35):
            module = self.start(serial=False, usb=True)
            with SocketHost(module.usb) as usb:
                module.ctl("place 1")
                self.assertEqual(usb.command(0x01)[0], 0)
                self.assertEqual(usb.command(0x02, b"\x01")[0], 0)
                timer = threading.Timer(delay, lambda: os.kill(module.proc.pid, signal.SIGKILL))
                timer.start()
                stored = 0
                try:
                    for page in range(1000):
                        if usb.command(0x06, page_params(1, page))[0] == 0:
                            stored += 1
                except (ConnectionError, OSError):
                    pass
                timer.join()
            module.proc.communicate(timeout=10)
            self.assertEqual(module.proc.returncode, -signal.SIGKILL)
            module = self.start(serial=False, usb=True)
            with SocketHost(module.usb) as usb:
                count = u16(usb.command(0x1D)[1])
                self.assertGreaterEqual(count, stored)  # every answered store is kept
            module.stop()
            self.assertFalse([n for n in os.listdir(self.dir) if n.endswith(".tmp")])

    def test_journal_tail_cut_short_is_skipped_damage_before_it_refused(self):
        module = self.start(serial=False, usb=True)
        snapshot = os.path.getsize(self.state)
        with SocketHost(module.usb) as usb:
            for page in (3, 4):
                usb.send_command(0x09, b"\x01")
                usb.write(bytes([page]) * 512)
                self.assertEqual(usb.command(0x06, page_params(1, page))[0], 0)
        module.proc.kill()  # no clean stop: the journal stays
        module.proc.communicate(timeout=10)
        with open(self.state, "rb") as f:
            journal = f.read()
        # One record a store (length, kind, page, template length, template, CRC-32), then the
        # zeros the next records are written into: more than a longest record of them.
        record = 4 + 1 + 4 + 4 + 512 + 4
        end = snapshot + 2 * record
        self.assertEqual(struct.unpack(">I", journal[snapshot + record:][:4])[0], record - 8)
        self.assertGreater(len(journal) - end, record + 512)
        self.assertEqual(journal[end:], bytes(len(journal) - end), "zeros after the journal")
        # The second record cut short, as by an appended write that never completed, or partly
        # written into the zeros (its first 512 bytes, or all but its first 512): page 4 is not
        # there.
        cases = [("cut short", journal[:end - 10]),
                 ("first part", journal[:end - record + 512] + bytes(len(journal) - end + record - 512)),
                 ("last part", journal[:end - record] + bytes(512) + journal[end - record + 512:])]
        for name, data in cases:
            with open(self.state, "wb") as f:
                f.write(data)
            module = self.start(serial=False, usb=True)
            with SocketHost(module.usb) as usb:
                self.assertEqual(u16(usb.command(0x1D)[1]), 1, name)
            self.assertEqual(module.stop()[0], 0, name)
            self.assertEqual(os.path.getsize(self.state), snapshot + 4 + 512,
                             "a clean stop leaves one snapshot (version 1: 4 + 512 bytes a page)")
        # A damaged first record with a whole one after it is damage, not a torn write.
        damaged = bytearray(journal)
        damaged[snapshot + 20] ^= 0x01
        with open(self.state, "wb") as f:
            f.write(bytes(damaged))
        module = ModuleProcess(VMODULE, self.dir, state=self.state).start(expect_ready=False)
        out, err = module.proc.communicate(timeout=10)
        self.assertEqual(module.proc.returncode, 3)
        self.assertIn(b"damaged journal record", err)

    def test_a_file_whose_journal_was_appended_loads_and_goes_on(self):
        """data/journal-appended.state was written by the module before its journal was written
        in place (capacity 16): pages 1-3 stored, the library emptied, pages 4-6 stored, page 5
        deleted, notepad page 2 written with bytes 0..31, page 7 stored (page n holding the
        template of synthetic finger n, press 1), then the module killed. It loads, and the next store
        (page 7's template again, as page 9) goes after its records."""
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                                 "journal-appended.state"), self.state)
        old_size = os.path.getsize(self.state)
        self.start("--capacity", "16")
        with self.serial() as host:
            self.assertEqual(self.index_pages(host, 16), {4, 6, 7})
            self.assertEqual(host.command(0x19, b"\x02"), (0, bytes(range(32))))
            for page in (4, 6, 7):
                self.gen_from_finger(host, page, 1, press=1)
                made = host.upload(0x08, b"\x01")[1]
                self.assertEqual(host.command(0x07, page_params(1, page))[0], 0)
                self.assertEqual(host.upload(0x08, b"\x01")[1], made, page)
            self.assertEqual(host.command(0x06, page_params(1, 9))[0], 0)
        self.module.proc.kill()
        self.module.proc.communicate(timeout=10)
        with open(self.state, "rb") as f:
            data = f.read()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                               "journal-appended.state"), "rb") as f:
            self.assertEqual(data[:old_size], f.read(), "the old records stay as they were")
        self.start("--capacity", "16")
        with self.serial() as host:
            self.assertEqual(self.index_pages(host, 16), {4, 6, 7, 9})
            self.assertEqual(host.command(0x07, page_params(1, 9))[0], 0)
            self.assertEqual(host.upload(0x08, b"\x01")[1], made)
        self.assertEqual(self.module.stop()[0], 0)

    def test_bad_state_files_refuse_to_start(self):
        self.start()
        with self.serial() as host:
            self.gen_from_finger(host, 1, 1)
            self.assertEqual(host.command(0x06, page_params(1, 500))[0], 0)
        self.module.stop()
        with open(self.state, "rb") as f:
            good = f.read()
        flipped = bytearray(good)
        flipped[len(good) // 2] ^= 0x10
        cases = [("garbage", os.urandom(300), ()), ("truncated", good[:len(good) - 100], ()),
                 ("one bit flipped", bytes(flipped), ()), ("empty", b"", ()),
                 ("page beyond capacity", good, ("--capacity", "100"))]
        for name, data, options in cases:
            with open(self.state, "wb") as f:
                f.write(data)
            module = ModuleProcess(VMODULE, self.dir, *options, state=self.state)
            module.start(expect_ready=False)
            out, err = module.proc.communicate(timeout=10)
            self.assertEqual(module.proc.returncode, 3, name)
            self.assertNotIn(b"ready", out, name)
            self.assertIn(self.state.encode(), err, name)


def write_bmp(path, image):
    """A 256 x 288 8-bit grey BMP file, bottom row first."""
    header = b"BM" + struct.pack("<IHHI", 1078 + IMAGE_SIZE, 0, 0, 1078)
    info = struct.pack("<IiiHHIIiiII", 40, 256, 288, 1, 8, 0, IMAGE_SIZE, 0, 0, 256, 0)
    palette = b"".join(bytes([g, g, g, 0]) for g in range(256))
    rows = b"".join(image[r * 256:(r + 1) * 256] for r in range(287, -1, -1))
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


class ImageFolderTests(ModuleCase):
    links = {"serial": False, "usb": True}

    def test_sensor_images_from_files(self):
        with self.usb() as usb:
            self.module.ctl("place 5")
            self.assertEqual(usb.command(0x01)[0], 0)
            usb.send_command(0x0A)
            image = usb.read(36864)[1] + usb.read(36864)[1]
        folder = os.path.join(self.dir, "images")
        os.mkdir(folder)
        write_bmp(os.path.join(folder, "001.bmp"), image)
        write_bmp(os.path.join(folder, "002.bmp"), bytes([255]) * IMAGE_SIZE)
        second = os.path.join(self.dir, "second")
        os.mkdir(second)
        module = ModuleProcess(VMODULE, second, "--images", folder, serial=False, usb=False,
                               udisk=True).start()
        self.addCleanup(self.stop_cleanly, module)
        with SocketHost(module.udisk, usb=False) as udisk:
            module.ctl("place 1")
            self.assertEqual(udisk.command(0x01)[0], 0)
            udisk.send_command(0x0A)
            self.assertEqual(udisk.read(36864)[1] + udisk.read(36864)[1], image)
            self.assertEqual(udisk.command(0x01)[0], 2, "press 2 is a blank sensor")
        with open(os.path.join(folder, "003.bmp"), "wb") as f:
            f.write(b"BM" + bytes(100))
        bad = ModuleProcess(VMODULE, second, "--images", folder, serial=False, usb=False,
                            udisk=True).start(expect_ready=False)
        out, err = bad.proc.communicate(timeout=10)
        self.assertEqual(bad.proc.returncode, 4)
        self.assertIn(b"003.bmp", err)


class CommandLineTests(unittest.TestCase):
    def test_bad_options(self):
        import subprocess
        for args in [[], ["--serial"], ["--usb", "/tmp/x", "--baud", "3"],
                     ["--usb", "/tmp/x", "--capacity", "0"], ["--usb", "/tmp/x", "--password", "12"],
                     ["--usb", "/tmp/x", "--address", "GGGGGGGG"], ["--usb", "/tmp/x", "--jump"],
                     ["--usb", "/tmp/x", "--packet-size", "4"]]:
            proc = subprocess.run([VMODULE] + args, capture_output=True, timeout=10)
            self.assertEqual(proc.returncode, 2, args)
            self.assertTrue(proc.stderr.startswith(b"vmodule: "), args)
        proc = subprocess.run([VMODULE, "--help"], capture_output=True, timeout=10)
        self.assertEqual(proc.returncode, 0)
        self.assertIn(b"--serial PATH", proc.stdout)

    def test_tell_is_a_control_client(self):
        import subprocess
        with tempfile.TemporaryDirectory(prefix="vm-", dir="/tmp") as folder:
            with ModuleProcess(VMODULE, folder, serial=False, usb=True) as module:
                stalled = os.path.join(folder, "stalled.sock")
                # A listener that never answers, like a module that is stuck.
                listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listener.bind(stalled)
                listener.listen(1)
                cases = [
                    (["place", "3"], module.ctl_path, 0, "ok placed 3\n", ""),
                    (["status"], module.ctl_path, 0, "ok finger=3", ""),
                    (["jump"], module.ctl_path, 1, "error unknown command: jump\n", ""),
                    (["status"], os.path.join(folder, "none.sock"), 4, "",
                     "No such file or directory"),
                    (["status"], stalled, 4, "", "no answer"),
                ]
                for words, path, code, out, err in cases:
                    with self.subTest(words=words, path=os.path.basename(path)):
                        told = subprocess.run([VMODULE, "--tell", path] + words,
                                              capture_output=True, text=True, timeout=30)
                        self.assertEqual(told.returncode, code, told)
                        self.assertTrue(told.stdout.startswith(out), told.stdout)
                        self.assertIn(err, told.stderr)
                listener.close()
        told = subprocess.run([VMODULE, "--tell", "/tmp/x"], capture_output=True, timeout=10)
        self.assertEqual(told.returncode, 2)

    def test_sigint_stops_and_cleans_up(self):
        with tempfile.TemporaryDirectory(prefix="vm-", dir="/tmp") as folder:
            module = ModuleProcess(VMODULE, folder, serial=True, usb=True, udisk=True).start()
            module.proc.send_signal(signal.SIGINT)
            module.proc.communicate(timeout=10)
            self.assertEqual(module.proc.returncode, 0)
            self.assertEqual(os.listdir(folder), [])

    def test_refuses_to_replace_a_regular_file(self):
        import subprocess
        with tempfile.TemporaryDirectory(prefix="vm-", dir="/tmp") as folder:
            path = os.path.join(folder, "tty")
            with open(path, "w") as f:
                f.write("keep")
            proc = subprocess.run([VMODULE, "--serial", path], capture_output=True, timeout=10)
            self.assertEqual(proc.returncode, 4)
            with open(path) as f:
                self.assertEqual(f.read(), "keep")


class LongTemplateTests(ModuleCase):
    """A module of 1024-byte templates: it makes, uploads, takes in and keeps that length."""
    links = {"serial": True, "usb": True}

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vm-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "module.state")
        self.module = self.start_module("--template-length", "1024", state=self.state,
                                        **self.links)

    def test_templates_of_1024_bytes_on_both_links_and_across_a_restart(self):
        with self.serial() as host:
            self.gen_from_finger(host, 6, 1)
            answer, template, _ = host.upload(0x08, b"\x01")
            self.assertEqual((answer[0], len(template)), (0, 1024))
            # A different second half comes back as it was sent, and the features still match.
            changed = template[:512] + bytes(range(256)) * 2
            self.assertEqual(host.download(0x09, b"\x02", changed)[0], 0)
            self.assertEqual(host.upload(0x08, b"\x02")[1], changed)
            self.assertEqual(host.command(0x03)[0], 0)
            self.assertEqual(host.command(0x06, page_params(2, 7))[0], 0)
        with self.usb() as usb:
            self.assertEqual(usb.command(0x07, page_params(3, 7))[0], 0)
            self.assertEqual(usb.send_command(0x08, b"\x03"), 0)
            self.assertEqual(usb.read(1024), (0, changed))
        code, err = self.module.stop()
        self.assertEqual(code, 0, err)
        self.module = self.start_module("--template-length", "1024", state=self.state,
                                        **self.links)
        with self.usb() as usb:
            self.assertEqual(usb.command(0x07, page_params(1, 7))[0], 0)
            self.assertEqual(usb.send_command(0x08, b"\x01"), 0)
            self.assertEqual(usb.read(1024), (0, changed), "the state file keeps all 1024 bytes")
            # A short download is filled up to the module's length with zeros.
            self.assertEqual(usb.send_command(0x09, b"\x02"), 0)
            self.assertEqual(usb.write(changed[:512]), 0)
            self.assertEqual(usb.send_command(0x08, b"\x02"), 0)
            self.assertEqual(usb.read(1024), (0, changed[:512] + bytes(512)))


if __name__ == "__main__":
    VMODULE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
