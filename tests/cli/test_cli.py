"""printbench-cli as a user runs it: a real process against a real vmodule process, over a
pseudo-terminal (VANTOR_COM3) and a virtual USB socket (VANTOR_VIRTUAL_USB).

usage: test_cli.py <printbench-cli> <vmodule> <TestClass>
"""

import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import cli_driver
from cli_driver import COM, Module, run

CLI = VMODULE = None
BMP_SIZE = 1078 + 256 * 288


def bmp_header(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<ii", data, 18)
    (bits,) = struct.unpack_from("<H", data, 28)
    (pixels_at,) = struct.unpack_from("<I", data, 10)
    return data[:2], len(data), pixels_at, width, height, bits


def pcapng_of_frames(lines, day_start):
    """A trace file as docs/frame-trace.md lays it out, written here apart from the program's
    writer: a section header, one interface of link type 147 in microseconds, and an enhanced
    packet per trace line (frame lines only: kind 0)."""

    def block(kind, body):
        body += b"\0" * (-len(body) % 4)
        return struct.pack("<II", kind, len(body) + 12) + body + struct.pack("<I", len(body) + 12)

    out = block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1))
    out += block(1, struct.pack("<HHI", 147, 0, 0) + struct.pack("<HHB3x", 9, 1, 6)
                 + struct.pack("<HH", 0, 0))
    for line in lines:
        time, direction, link, *hexes = line.split()
        h, m, sec = time.split(":")
        micros = (int(h) * 3600 + int(m) * 60) * 10**6 + round(float(sec) * 10**6)
        masked = [i for i, byte in enumerate(hexes) if byte == "**"]
        flags = (1 if direction == "<" else 0) | ["serial", "usb", "udisk"].index(link) << 1 | 8
        data = bytes(0 if byte == "**" else int(byte, 16) for byte in hexes)
        record = struct.pack(">BBBBIIHH", 1, 0, flags, 0, 0, 0, 0, len(masked))
        record += b"".join(struct.pack(">H", i) for i in masked) + data
        stamp = day_start + micros
        out += block(6, struct.pack("<IIIII", 0, stamp >> 32, stamp & 0xFFFFFFFF, len(record),
                                    len(record)) + record)
    return out


class ModuleCase(unittest.TestCase):
    """One module per test class; files of a test in a private folder."""

    options = ()
    serial = True
    usb = True
    udisk = False

    @classmethod
    def setUpClass(cls):
        cls.module = Module(VMODULE, *cls.options, serial=cls.serial, usb=cls.usb, udisk=cls.udisk)
        cls.env = cls.module.env()

    @classmethod
    def tearDownClass(cls):
        cls.module.close()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-", dir="/tmp")
        self.addCleanup(lambda: os.system("rm -rf '%s'" % self.dir))

    def path(self, name):
        return os.path.join(self.dir, name)

    def cli(self, *args, link=(), **kw):
        return run(CLI, list(args) + list(link), env=self.env, **kw)

    def ok(self, *args, link=(), **kw):
        result = self.cli("--json", *args, link=link, **kw)
        self.assertEqual(result.code, 0, result)
        reply = result.json()
        self.assertTrue(reply["ok"], result)
        return reply

    def enroll(self, finger, page, link=()):
        # Two presses of a finger do not always merge (as on a real sensor); later presses
        # replace the older buffer and merge again.
        self.module.ctl("place %d" % finger)
        try:
            return self.ok("enroll", "--page", str(page), "--presses", "6", link=link)
        finally:
            self.module.ctl("lift")

    def pages(self, link=()):
        return self.ok("list", link=link)["pages"]


class SerialTests(ModuleCase):
    """A module on the pseudo-terminal at 19200 baud, not the default 57600."""

    options = ("--baud", "2", "--password", "11223344")
    usb = False
    LINK = ("--com", str(COM), "--password", "11223344")
    FAST = LINK + ("--baud", "19200")

    def test_detection_finds_the_module_at_19200(self):
        reply = self.ok("open", link=self.LINK)
        self.assertEqual((reply["device"], reply["link"], reply["baud"]),
                         ("Dev_COM%d" % COM, "serial", 19200))
        ports = self.cli("--json", "ports").json()
        self.assertIn(COM, ports["com"])
        self.assertIn("COM%d  %s" % (COM, self.module.tty), self.cli("ports").out)
        text = self.cli("info", link=self.LINK)
        self.assertEqual(text.code, 0, text)
        self.assertIn("Opened Dev_COM3 at 19200 baud", text.out)
        self.assertIn("DataBaseSize: 1000", text.out)

    def test_wrong_password_is_refused_and_never_shown(self):
        for password_args, extra_env in [(("--password", "5A3C9E71"), {}),
                                         ((), {}),  # the default setting value
                                         ((), {"PRINTBENCH_PASSWORD": "CAFEBABE"})]:
            args = ("--com", str(COM), "--baud", "19200") + password_args
            result = run(CLI, ["open"] + list(args), env=self.env, extra_env=extra_env)
            self.assertEqual(result.code, 51, result)
            self.assertIn("Password error", result.err)
            for secret in ("5A3C9E71", "CAFEBABE", "11223344"):
                self.assertNotIn(secret, result.out + result.err)
        # The right password from the environment opens it.
        result = run(CLI, ["--json", "count", "--com", str(COM), "--baud", "19200"],
                     env=self.env, extra_env={"PRINTBENCH_PASSWORD": "11223344"})
        self.assertEqual(result.code, 0, result)

    def test_given_baud_without_a_module_there(self):
        result = self.cli("--json", "open", "--com", str(COM), "--baud", "57600",
                          "--password", "11223344")
        self.assertEqual(result.code, 4, result)
        reply = result.json()
        self.assertEqual(reply["code"], -2)
        self.assertIn("57600", reply["error"])

    def test_capture_of_a_packed_serial_image(self):
        out = self.path("serial.bmp")
        self.module.ctl("place 9")
        try:
            reply = self.ok("capture", "--out", out, link=self.FAST)
        finally:
            self.module.ctl("lift")
        self.assertEqual(reply["image_bytes"], 256 * 288 // 2)
        self.assertEqual(bmp_header(out), (b"BM", BMP_SIZE, 1078, 256, 288, 8))
        with open(out, "rb") as f:
            pixels = f.read()[1078:]
        self.assertGreater(len(set(pixels)), 8, "a fingerprint, not a flat image")

    def test_trace_hides_the_password(self):
        trace = self.path("frames.txt")
        self.ok("--trace", trace, "count", link=self.FAST)
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertGreaterEqual(len(lines), 4, lines)  # password check and count, both ways
        password_frames = [line for line in lines if " 01 00 07 13 " in line]
        self.assertEqual(len(password_frames), 1, lines)
        self.assertIn(" 13 ** ** ** **", password_frames[0])
        self.assertFalse(any("44 33 22 11" in line for line in lines), lines)

    def test_trace_file_shows_its_rows(self):
        trace = self.path("frames.txt")
        refused = run(CLI, ["--trace", trace, "open", "--com", str(COM), "--baud", "19200",
                            "--password", "5A3C9E71"], env=self.env)
        self.assertEqual(refused.code, 51, refused)
        self.ok("--trace", trace, "count", link=self.FAST)
        text = self.cli("trace", trace)
        self.assertEqual(text.code, 0, text)
        rows = text.out.splitlines()
        # Two opens' password checks with their answers, then the count and its answer.
        self.assertEqual(len(rows), 6, rows)
        self.assertRegex(rows[0], r"^\d\d:\d\d:\d\d\.\d{6} serial > PSVfyPwd \(13h\) 16$")
        self.assertRegex(rows[1], r" serial < answer 13h 12 ! error code$")
        self.assertRegex(rows[4], r" serial > PSTemplateNum \(1Dh\) 12$")
        self.assertRegex(rows[5], r" serial < answer 00h 14$")
        reply = self.ok("trace", trace)
        arrows = {"sent": ">", "received": "<"}
        self.assertEqual(["%s %s %s %s %s%s" % (row["time"], row["link"], arrows[row["direction"]],
                                              row["what"], row["length"],
                                              " ! " + row["error"] if row["error"] else "")
                          for row in reply["rows"]], rows)
        self.assertEqual(reply["rows"][1], {"time": rows[1].split()[0], "link": "serial",
                                            "direction": "received", "what": "answer 13h",
                                            "length": "12", "error": "error code"})
        errors = self.ok("trace", "--errors", trace)
        self.assertEqual([row["what"] for row in errors["rows"]], ["answer 13h"])
        # The same lines as a pcapng file give the same rows; cut short, it is damaged.
        with open(trace) as f:
            lines = f.read().splitlines()
        midnight = int(time.mktime(time.localtime()[:3] + (0, 0, 0, 0, 0, -1))) * 10**6
        saved = pcapng_of_frames(lines, midnight)
        pcapng = self.path("frames.pcapng")
        with open(pcapng, "wb") as f:
            f.write(saved)
        again = self.cli("trace", pcapng)
        self.assertEqual((again.code, again.out), (0, text.out), again)
        with open(pcapng, "wb") as f:
            f.write(saved[:-6])
        damaged = self.cli("trace", pcapng)
        self.assertEqual(damaged.code, 3, damaged)
        self.assertIn("the trace file is damaged (from byte ", damaged.err)

    def test_library_round_trip_into_an_emptied_module(self):
        self.ok("empty", "--yes", link=self.FAST)
        self.enroll(1, 0, link=self.FAST)
        self.enroll(2, 7, link=self.FAST)
        one = self.path("seven.dat")
        self.ok("upload-template", "--buffer", "1", "--page", "7", "--out", one, link=self.FAST)
        library = self.path("all.mb")
        save = self.cli("--json", "save-library", "--out", library, link=self.FAST)
        self.assertEqual(save.code, 0, save)
        self.assertEqual(save.err, "", "no progress is drawn into a pipe")
        saved = save.json()
        size = os.path.getsize(one)
        self.assertEqual((saved["templates"], saved["bytes"], saved["pages"]), (2, 2 * size, [0, 7]))
        with open(library, "rb") as f, open(one, "rb") as g:
            self.assertEqual(f.read()[size:], g.read(), "records in page order, nothing between")

        self.ok("empty", "--yes", link=self.FAST)
        self.assertEqual(self.pages(link=self.FAST), [])
        loaded = self.ok("load-library", "--in", library, "--start", "10", link=self.FAST)
        self.assertEqual((loaded["start"], loaded["stored"]), (10, 2))
        self.assertEqual(self.pages(link=self.FAST), [10, 11])
        # The second finger's template came back at page 11 and is found there.
        self.module.ctl("place 2")
        found = self.ok("search", link=self.FAST)
        self.module.ctl("lift")
        self.assertEqual(found["page"], 11)
        # A second load onto occupied pages is refused and changes nothing.
        again = self.cli("--json", "load-library", "--in", library, "--start", "11", link=self.FAST)
        self.assertEqual(again.code, 1, again)
        self.assertEqual(self.pages(link=self.FAST), [10, 11])


class UsbTests(ModuleCase):
    """A module on the virtual USB socket with a library of 300 pages (two index pages)."""

    options = ("--capacity", "300")
    serial = False
    udisk = True

    def test_udisk_module_and_the_detection_order(self):
        self.assertEqual(self.ok("open")["device"], "USB_No.0", "USB comes before UDisk")
        reply = self.ok("info", "--udisk", "0")
        self.assertEqual((reply["device"], reply["link"], reply["capacity"]),
                         ("UDisk_No.0", "udisk", 300))
        missing = self.cli("open", "--udisk", "1")
        self.assertEqual(missing.code, 4, missing)
        self.assertIn("1 UDisk module(s) present", missing.err)

    def test_capture_writes_a_whole_bmp(self):
        out = self.path("finger.bmp")
        timeout = self.cli("--json", "capture", "--out", out, "--timeout", "1")
        self.assertEqual(timeout.code, 34, timeout)
        self.assertEqual(timeout.json()["code"], 2)
        self.assertFalse(os.path.exists(out))
        self.module.ctl("place 5")
        try:
            reply = self.ok("capture", "--out", out)
        finally:
            self.module.ctl("lift")
        self.assertEqual(reply["image_bytes"], 256 * 288)
        self.assertEqual(bmp_header(out), (b"BM", BMP_SIZE, 1078, 256, 288, 8))
        self.assertEqual(sorted(os.listdir(self.dir)), ["finger.bmp"], "no temporary file left")

    def test_enroll_search_match(self):
        self.ok("empty", "--yes")
        self.enroll(3, 260)  # on the second index page
        self.assertEqual(self.pages(), [260])
        self.module.ctl("place 3")
        try:
            found = self.ok("search")
            self.assertEqual(found["page"], 260)
            self.assertGreater(found["score"], 50)
            self.assertEqual(self.ok("search", "--fast")["page"], 260)
            self.assertTrue(self.ok("match", "--page", "260")["passed"])
            # The search range decides: a range that leaves out page 260 does not find it.
            outside = self.cli("--json", "search", "--start", "0", "--count", "260")
            self.assertEqual((outside.code, outside.json()["code"]), (41, 9), outside)
        finally:
            self.module.ctl("lift")
        self.module.ctl("place 4")
        try:
            denied = self.cli("--json", "match", "--page", "260")
            self.assertIn(denied.code, (1, 40), denied)
            self.assertFalse(denied.json()["passed"])
            missing = self.cli("--json", "search")
            self.assertEqual(missing.code, 41, missing)
        finally:
            self.module.ctl("lift")
        refused = self.cli("--json", "enroll", "--page", "260")
        self.assertEqual(refused.code, 1, refused)
        self.assertIn("--overwrite", refused.json()["error"])

    def test_list_delete_empty_count(self):
        self.ok("empty", "--yes")
        for finger, page in [(1, 0), (2, 7), (3, 8), (4, 299)]:
            self.enroll(finger, page)
        self.assertEqual(self.pages(), [0, 7, 8, 299])
        self.assertEqual(self.ok("count")["count"], 4)
        self.ok("delete", "--page", "7", "--count", "2")
        self.assertEqual(self.pages(), [0, 299])
        outside = self.cli("--json", "delete", "--page", "300")
        self.assertTrue(33 <= outside.code <= 63, outside)
        self.assertEqual(self.pages(), [0, 299])
        refused = self.cli("empty")
        self.assertEqual(refused.code, 2, refused)
        self.assertEqual(self.ok("count")["count"], 2)
        self.ok("empty", "--yes")
        self.assertEqual((self.pages(), self.ok("count")["count"]), ([], 0))
        empty = self.cli("--json", "save-library", "--out", self.path("none.mb"))
        self.assertEqual(empty.code, 1, empty)
        self.assertFalse(os.path.exists(self.path("none.mb")))

    def test_notepad_write_read(self):
        demo = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 12 23 56 78 9A BC DE F0 " \
               "00 00 00 00 00 00 00 00"
        cases = [("", " ".join(["00"] * 32)),
                 ("ab 0f", "AB 0F " + " ".join(["00"] * 30)),
                 ("AB ", "AB " + " ".join(["00"] * 31)),
                 (demo, demo)]
        for page, (text, stored) in enumerate(cases):
            self.ok("notepad-write", "--page", str(page), "--hex", text)
            self.assertEqual(self.ok("notepad-read", "--page", str(page))["hex"], stored, text)
        # What a read shows can be written back unchanged.
        shown = self.cli("notepad-read", "--page", "3").out.strip()
        self.ok("notepad-write", "--page", "5", "--hex", shown + " ")
        self.assertEqual(self.ok("notepad-read", "--page", "5")["hex"], demo)
        for text, message in [("AB D", "at most 32 values"), ("ABD", "separate the values"),
                              ("AG 00", "only hexadecimal digits"),
                              (" ".join(["01"] * 33), "at most 32 values")]:
            refused = self.cli("notepad-write", "--page", "1", "--hex", text)
            self.assertEqual(refused.code, 2, (text, refused))
            self.assertIn(message, refused.err)
        self.assertEqual(self.ok("notepad-read", "--page", "1")["hex"], cases[1][1],
                         "refused texts write nothing")

    def test_template_files_and_failures_leave_files_whole(self):
        self.ok("empty", "--yes")
        self.enroll(6, 2)
        dat = self.path("two.dat")
        self.ok("upload-template", "--buffer", "1", "--page", "2", "--out", dat)
        with open(dat, "rb") as f:
            template = f.read()
        self.ok("download-template", "--buffer", "2", "--in", dat, "--page", "3")
        self.assertEqual(self.pages(), [2, 3])
        # A module failure in the middle of a library upload writes no file and keeps the old.
        library = self.path("lib.mb")
        with open(library, "wb") as f:
            f.write(b"old contents")
        self.module.ctl("fail 08 13 1")
        failed = self.cli("--json", "save-library", "--out", library)
        # The refused upload's read finds nothing: a failed receive (-2), not a module code.
        self.assertEqual((failed.code, failed.json()["code"]), (12, -2), failed)
        with open(library, "rb") as f:
            self.assertEqual(f.read(), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["lib.mb", "two.dat"])
        # A library that does not fit behind the start page is refused before any store.
        self.ok("save-library", "--out", library)
        self.assertEqual(os.path.getsize(library), 2 * len(template))
        full = self.cli("--json", "load-library", "--in", library, "--start", "299")
        self.assertEqual(full.code, 1, full)
        self.assertEqual(self.pages(), [2, 3])
        # A trailing piece shorter than one template is skipped.
        with open(library, "ab") as f:
            f.write(b"\x01" * 100)
        loaded = self.ok("load-library", "--in", library, "--start", "20")
        self.assertEqual((loaded["stored"], loaded["skipped_bytes"]), (2, 100))
        self.assertEqual(self.pages(), [2, 3, 20, 21])

    def test_settings_change_the_information_page(self):
        for args, field, value in [(("--security-level", "5"), "security_level", 5),
                                   (("--packet-size", "3"), "packet_size_code", 3),
                                   (("--security-level", "3"), "security_level", 3),
                                   (("--packet-size", "2"), "packet_size_code", 2)]:
            self.ok("set", *args)
            self.assertEqual(self.ok("info")[field], value, args)
        text = self.cli("set", "--security-level", "4")
        self.assertIn("security level: 3 -> 4", text.out)
        for bad in [(), ("--security-level", "6"), ("--baud", "12345"),
                    ("--security-level", "2", "--packet-size", "1")]:
            self.assertEqual(self.cli("set", *bad).code, 2, bad)

    def test_json_of_every_reading_command(self):
        reply = self.ok("info")
        self.assertEqual((reply["capacity"], reply["address"], reply["link"]), (300, "FFFFFFFF", "usb"))
        self.assertRegex(self.ok("random")["random"], "^[0-9A-F]{8}$")
        ports = self.ok("ports")
        self.assertEqual((ports["usb"], ports["udisk"]), (1, 1))

    def test_interrupt_while_waiting_for_a_finger(self):
        out = self.path("never.bmp")
        proc = cli_driver.start(CLI, ["capture", "--out", out, "--timeout", "30"], self.env)
        cli_driver.wait_for_line(proc.stderr, "Please put your finger")
        proc.send_signal(signal.SIGINT)
        proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 130)
        self.assertFalse(os.path.exists(out))

    def test_refused_transfers_say_what_was_refused(self):
        # A transfer command the module refuses leaves its data block without a taker: a
        # download reads "cannot receive the data" (code 14), an upload a failed receive, and
        # never an unrelated module code (a bulk status of 4 read as "too light an image").
        dat = self.path("t.dat")
        with open(dat, "wb") as f:
            f.write(bytes(range(256)) * 2)
        cases = [
            ("fail 09 1", ["download-template", "--buffer", "1", "--in", dat], 46,
             "Module can't receive succedent package", "模块不能接收后续数据包"),
            ("fail 08 13", ["upload-template", "--buffer", "1", "--out", self.path("u.dat")],
             12, "Receive package error", "接收数据包失败"),
        ]
        for fault, args, code, english, chinese in cases:
            for lang, text in (("C.UTF-8", english), ("zh_CN.UTF-8", chinese)):
                with self.subTest(args=args[0], lang=lang):
                    self.module.ctl(fault)
                    result = self.cli(*args, "--usb", "0", extra_env={"LANG": lang})
                    self.assertEqual(result.code, code, result)
                    self.assertIn(text, result.err)
        self.assertFalse(os.path.exists(self.path("u.dat")))


class BurnTests(ModuleCase):
    """Firmware images over both links; each burn waits 5 s for the module."""

    def test_burn_on_both_links(self):
        image = self.path("code.bin")
        with open(image, "wb") as f:
            f.write(bytes(range(256)) * 4)
        for link, burns in [(("--com", str(COM), "--baud", "57600"), "1"), (("--usb", "0"), "2")]:
            reply = self.ok("burn", "--in", image, "--yes", link=link)
            self.assertEqual((reply["bytes"], reply["mode"]), (1024, 1))
            self.assertEqual(self.module.status()["burns"], burns, link)
        too_big = self.path("big.bin")
        with open(too_big, "wb") as f:
            f.write(b"\0" * (65792 + 1))
        refused = self.cli("burn", "--in", too_big, "--yes", "--com", str(COM), "--baud", "57600")
        self.assertEqual(refused.code, 3, refused)
        self.assertIn("at most 65792", refused.err)
        self.assertEqual(self.module.status()["burns"], "2")


    def test_set_baud_then_detection_finds_the_new_rate(self):
        changed = self.cli("set", "--baud", "38400", "--com", str(COM))
        self.assertEqual(changed.code, 0, changed)
        self.assertIn("baud rate: 57600 -> 38400", changed.out)
        self.assertEqual(self.ok("open", "--com", str(COM))["baud"], 38400)
        self.ok("set", "--baud", "57600", "--com", str(COM))
        self.assertEqual(self.ok("open", "--com", str(COM))["baud"], 57600)


class OpenCauseTests(unittest.TestCase):
    """A serial port that is missing, that this user may not open, or that another process
    holds: each named apart with what to do, and a busy port with the exit status of busy."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-", dir="/tmp")
        self.addCleanup(lambda: os.system("rm -rf '%s'" % self.dir))
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("VANTOR_") and k != "PRINTBENCH_PASSWORD"}
        self.env["XDG_DATA_HOME"] = os.path.join(self.dir, "data")
        self.env["PRINTBENCH_RESULTS"] = "none"
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.tty = os.ttyname(slave)

    def open_port(self, port, prefix=(), extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        proc = subprocess.run(list(prefix) + [CLI, "count", "--port", port, "--baud", "57600"],
                              env=env, capture_output=True, timeout=30)
        return cli_driver.Result(proc)

    def test_a_missing_port(self):
        missing = os.path.join(self.dir, "ttyUSB9")
        result = self.open_port(missing)
        self.assertEqual(result.code, 4, result)
        self.assertIn(missing + " does not exist", result.err)
        self.assertIn("No such file or directory", result.err)

    def test_a_port_this_user_may_not_open(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run the program as the user nobody")
        os.chmod(self.tty, 0o600)
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        for language, words in [("C.UTF-8", ["permission denied on " + self.tty,
                                             "group dialout", "adduser $USER dialout"]),
                                ("zh_CN.UTF-8", ["没有打开 " + self.tty + " 的权限", "dialout 组"])]:
            result = self.open_port(self.tty, nobody, {"LANG": language, "LC_ALL": language})
            self.assertEqual(result.code, 4, result)
            for word in words:
                self.assertIn(word, result.err, language)
            self.assertIn("Permission denied", result.err)

    def test_a_port_another_process_holds(self):
        holder = subprocess.Popen(
            ["/usr/bin/python3", "-c",
             "import fcntl, os, sys; fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY); "
             "fcntl.flock(fd, fcntl.LOCK_EX); print('held', flush=True); sys.stdin.read()",
             self.tty], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        result = self.open_port(self.tty)
        self.assertEqual(result.code, 5, result)
        self.assertIn(self.tty + " is busy", result.err)
        self.assertIn("fuser -v " + self.tty, result.err)
        as_json = cli_driver.Result(subprocess.run(
            [CLI, "--json", "count", "--port", self.tty, "--baud", "57600"], env=self.env,
            capture_output=True, timeout=30)).json()
        self.assertEqual((as_json["ok"], as_json["exit"]), (False, 5))
        self.assertIn("is busy", as_json["error"])


def received_data_packets(trace):
    """Data packets (02, 08) the host received, from a frame trace."""
    try:
        with open(trace) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return 0
    count = 0
    for line in lines:
        words = line.split()
        if len(words) > 9 and words[1] == "<" and words[9] in ("02", "08"):
            count += 1
    return count


class CancelTests(ModuleCase):
    """Ctrl+C during a paced 9600 image upload ends it at the next packet (counted in the
    frame trace, never timed); the next command on the line is answered."""

    options = ("--baud", "1", "--realtime")
    usb = False
    LINK = ("--com", str(COM), "--baud", "9600")

    def test_interrupt_ends_an_image_upload_at_the_next_packet(self):
        trace = self.path("frames.trace")
        out = self.path("finger.bmp")
        self.module.ctl("place 1")
        self.addCleanup(lambda: self.module.ctl("lift"))
        env = dict(self.env, VANTOR_TRACE=trace)
        proc = cli_driver.start(CLI, ["capture", "--out", out] + list(self.LINK), env)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        while received_data_packets(trace) < 4:
            self.assertIsNone(proc.poll(), "the capture ended before its upload was under way")
            select.select([], [], [], 0.005)
        proc.send_signal(signal.SIGINT)
        at_signal = received_data_packets(trace)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 130, err)
        self.assertLessEqual(received_data_packets(trace) - at_signal, 1)
        self.assertLess(received_data_packets(trace), 288)
        self.assertIn(b"Transfer canceled", err)
        self.assertFalse(os.path.exists(out))
        self.assertRegex(self.ok("random", link=self.LINK)["random"], "^[0-9A-F]{8}$")


class NoModuleTests(unittest.TestCase):
    """Usage errors and missing files or modules: clear messages and their exit codes."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-", dir="/tmp")
        self.addCleanup(lambda: os.system("rm -rf '%s'" % self.dir))
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("VANTOR_") and k != "PRINTBENCH_PASSWORD"}
        self.env["VANTOR_COM5"] = os.path.join(self.dir, "no-such-tty")
        self.env["XDG_DATA_HOME"] = os.path.join(self.dir, "data")
        self.env.pop("PRINTBENCH_RESULTS", None)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_usage_errors(self):
        big = self.path("big.dat")
        with open(big, "wb") as f:
            f.write(b"\0" * 2049)
        cases = [
            ([], 2, "no command"),
            (["fly"], 2, "unknown command 'fly'"),
            (["list", "--pgae", "1"], 2, "unknown option '--pgae'"),
            (["ports", "--com", "1"], 2, "unknown option '--com'"),
            (["list", "extra"], 2, "unexpected argument"),
            (["enroll"], 2, "--page is required"),
            (["enroll", "--page", "-1"], 2, "from 0 to 65535"),
            (["enroll", "--page", "65536"], 2, "from 0 to 65535"),
            (["enroll", "--page", "3x"], 2, "not '3x'"),
            (["enroll", "--page", "1", "--page", "2"], 2, "given twice"),
            (["delete", "--page", "1", "--count", "0"], 2, "--count"),
            (["notepad-read", "--page", "16"], 2, "from 0 to 15"),
            (["capture"], 2, "--out is required"),
            (["capture", "--out"], 2, "needs a value"),
            (["count", "--usb", "0", "--com", "1"], 2, "only one of"),
            (["count", "--baud", "19200"], 2, "--baud applies to a serial module"),
            (["count", "--com", "17"], 2, "from 1 to 16"),
            (["count", "--com", "1", "--baud", "1200"], 2, "9600, 19200"),
            (["count", "--password", "12345G78"], 2, "8 hexadecimal digits"),
            (["count", "--address", "FFFF"], 2, "8 hexadecimal digits"),
            (["empty"], 2, "--yes"),
            (["burn", "--in", big], 2, "--yes"),
            (["--baud", "19200", "set", "--baud", "9600"], 2, "belongs after it"),
            (["download-template", "--buffer", "4", "--in", big], 2, "from 1 to 3"),
            (["download-template", "--buffer", "1", "--in", big], 3, "too large"),
            (["download-template", "--buffer", "1", "--in", self.path("none.dat")], 3,
             "cannot open"),
            (["load-library", "--in", self.dir], 3, "not a regular file"),
            (["count"], 4, "no USB or UDisk module"),
            (["count", "--com", "5"], 4, "cannot open Dev_COM5"),
            (["count", "--usb", "0"], 4, "USB_No.0 not found"),
        ]
        for args, code, message in cases:
            result = run(CLI, args, env=self.env, timeout=30)
            self.assertEqual(result.code, code, (args, result))
            self.assertIn(message, result.err, args)
            self.assertEqual(result.out, "", args)
            as_json = run(CLI, ["--json"] + args, env=self.env, timeout=30).json()
            self.assertEqual((as_json["ok"], as_json["exit"]), (False, code), args)
            self.assertIn(message, as_json["error"], args)

    def test_password_from_a_bad_environment_is_not_echoed(self):
        result = run(CLI, ["count"], env=self.env, extra_env={"PRINTBENCH_PASSWORD": "s3cr3t!!"})
        self.assertEqual(result.code, 2, result)
        self.assertIn("PRINTBENCH_PASSWORD", result.err)
        self.assertNotIn("s3cr3t", result.err + result.out)

    def test_trace_of_a_bad_file(self):
        folder = self.path("folder")
        os.mkdir(folder)
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        empty = self.path("empty")
        open(empty, "w").close()
        prose = self.path("prose.txt")
        with open(prose, "w") as f:
            f.write("not a trace line\n")
        for path, message in [(self.path("missing"), "the file cannot be opened"),
                              (folder, "this is not a regular file"),
                              (fifo, "this is not a regular file"),
                              ("/dev/zero", "this is not a regular file"),
                              (empty, "this is not a frame trace file"),
                              (prose, "this is not a frame trace file")]:
            result = run(CLI, ["trace", path], env=self.env, timeout=20)
            self.assertEqual(result.code, 3, (path, result))
            self.assertIn("'%s': %s" % (path, message), result.err)
            self.assertEqual(result.out, "", result)
        for args in (["trace"], ["trace", empty, prose]):
            result = run(CLI, args, env=self.env)
            self.assertEqual(result.code, 2, (args, result))

    def test_help(self):
        result = run(CLI, ["--help"], env=self.env)
        self.assertEqual(result.code, 0)
        for command in ["ports", "capture", "save-library", "notepad-write", "convert", "burn"]:
            self.assertIn("  " + command, result.out)
        self.assertIn("--presses N", run(CLI, ["enroll", "--help"], env=self.env).out)

    def write_source(self, name, width, height, bits, pixel):
        """A BMP of the other sensor: 8-bit rows padded to 4 bytes, or 32-bit pixels."""
        stride = (width * bits // 8 + 3) // 4 * 4
        offset = 1078 if bits == 8 else 54
        header = b"BM" + struct.pack("<IHHI", offset + stride * height, 0, 0, offset)
        header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height,
                              0, 0, 0, 0)
        palette = b"".join(bytes([i, i, i, 0]) for i in range(256)) if bits == 8 else b""
        rows = b"".join(bytes(pixel(x, y) for x in range(width)).ljust(stride, b"\0")
                        for y in range(height))
        with open(self.path(name), "wb") as f:
            f.write(header + palette + rows)
        return self.path(name)

    def test_convert(self):
        # Black, one white pixel in the top image row (the last file row) at column 112.
        source = self.write_source("a.bmp", 225, 313, 8,
                                   lambda x, y: 255 if (x, y) == (112, 312) else 0)
        reply = run(CLI, ["--json", "convert", "--in", source], env=self.env).json()
        self.assertTrue(reply["ok"], reply)
        out = self.path("FPC_a.bmp")
        self.assertEqual(reply["file"], out)
        self.assertEqual(bmp_header(out), (b"BM", BMP_SIZE, 1078, 256, 288, 8))
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(struct.unpack_from("<I", data, 2)[0], BMP_SIZE, "the converter's size field")
        pixels = data[1078:]

        def at(row_from_top, column):
            return pixels[(287 - row_from_top) * 256 + column]

        self.assertEqual([at(286, c) for c in (125, 126, 127, 128, 129)], [0, 19, 121, 33, 0])
        self.assertEqual({at(0, c) for c in range(256)} | {at(287, c) for c in range(256)}, {255})
        for name, width, height, bits, message in [("big.bmp", 256, 288, 8, "is 256 x 288"),
                                                   ("rgb.bmp", 225, 313, 24, "not an 8-bit")]:
            bad = self.write_source(name, width, height, bits, lambda x, y: 0)
            result = run(CLI, ["convert", "--in", bad, "--out", self.path("x.bmp")], env=self.env)
            self.assertEqual(result.code, 3, result)
            self.assertIn(message, result.err)
            self.assertFalse(os.path.exists(self.path("x.bmp")))


def main():
    global CLI, VMODULE
    CLI, VMODULE, group = sys.argv[1], sys.argv[2], sys.argv[3]
    suite = unittest.defaultTestLoader.loadTestsFromName(group, sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
