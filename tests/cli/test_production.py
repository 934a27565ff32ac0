"""printbench-cli on a production line: template lengths, exit statuses, checks before slow work,
progress on a terminal, ports by path and the baud cache, the station test, standard streams.
A real printbench-cli process against a real vmodule process, over a pseudo-terminal and the
virtual USB socket.

usage: test_production.py <printbench-cli> <vmodule> <TestClass>
"""

import hashlib
import json
import os
import pty
import shutil
import shlex
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import types
import unittest

from cli_driver import COM, Module, Result, run, start

CLI = VMODULE = None
BMP_SIZE = 1078 + 256 * 288


def frames(trace, direction=None):
    """The traced frames as (direction, bytes) pairs (the lines of other kinds, a bulk transfer
    or a timeout, have a word after the link: docs/frame-trace.md)."""
    if not os.path.exists(trace):
        return []
    out = []
    with open(trace) as f:
        for line in f:
            words = line.split()
            if len(words) >= 4 and len(words[3]) == 2 and (direction is None or words[1] == direction):
                out.append((words[1], words[3:]))
    return out


def commands(trace):
    """Instruction bytes of the command frames sent."""
    return [int(b[9], 16) for _, b in frames(trace, ">") if len(b) > 9 and b[6] == "01"]


class Case(unittest.TestCase):
    options = ()
    serial = True
    usb = True
    udisk = False

    @classmethod
    def setUpClass(cls):
        cls.module = Module(VMODULE, *cls.options, serial=cls.serial, usb=cls.usb, udisk=cls.udisk)
        cls.cache = tempfile.mkdtemp(prefix="cli-cache-", dir="/tmp")
        cls.env = cls.module.env()
        cls.env["XDG_CACHE_HOME"] = cls.cache

    @classmethod
    def tearDownClass(cls):
        cls.module.close()
        shutil.rmtree(cls.cache, True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def cli(self, *args, **kw):
        return run(CLI, list(args), env=self.env, **kw)

    def ok(self, *args, **kw):
        result = self.cli("--json", *args, **kw)
        self.assertEqual(result.code, 0, result)
        return result.json()

    def enroll(self, finger, page, *link):
        self.module.ctl("place %d" % finger)
        try:
            return self.ok("enroll", "--page", str(page), "--presses", "6", *link)
        finally:
            self.module.ctl("lift")


class LongTemplateTests(Case):
    """A module of 1024-byte templates (the AES1711 and TYPE2 sensor types)."""

    options = ("--template-length", "1024")
    udisk = True
    SERIAL = ("--com", str(COM), "--baud", "57600")

    def test_library_round_trip_of_1024_byte_templates_on_every_link(self):
        for link, length_option in [((), ("--template-length", "1024")),
                                    (self.SERIAL, ("--sensor-type", "aes1711")),
                                    (("--udisk", "0"), ("--sensor-type", "type2"))]:
            self.ok("empty", "--yes", *link)
            self.enroll(1, 0, *link)
            self.enroll(2, 3, *link)
            one, library = self.path("zero.dat"), self.path("all.mb")
            up = self.ok("upload-template", "--buffer", "1", "--page", "0", "--out", one,
                         *length_option, *link)
            self.assertEqual((up["bytes"], up["template_length"]), (1024, 1024), link)
            saved = self.ok("save-library", "--out", library, *length_option, *link)
            self.assertEqual((saved["templates"], saved["bytes"]), (2, 2048), link)
            with open(library, "rb") as f, open(one, "rb") as g:
                self.assertEqual(f.read()[:1024], g.read(), "whole templates, page order")
            self.ok("empty", "--yes", *link)
            loaded = self.ok("load-library", "--in", library, "--start", "10", *length_option,
                             *link)
            self.assertEqual((loaded["stored"], loaded["skipped_bytes"]), (2, 0), link)
            self.assertEqual(self.ok("list", *link)["pages"], [10, 11], link)
            self.module.ctl("place 2")
            try:
                self.assertEqual(self.ok("search", *link)["page"], 11, link)
            finally:
                self.module.ctl("lift")
            # The stored template is the file's, byte for byte.
            again = self.path("again.dat")
            self.ok("upload-template", "--buffer", "2", "--page", "10", "--out", again,
                    *length_option, *link)
            with open(again, "rb") as f, open(one, "rb") as g:
                self.assertEqual(f.read(), g.read(), link)

    def test_lengths_that_do_not_fit_are_reported(self):
        self.ok("empty", "--yes")
        self.enroll(3, 0)
        one = self.path("one.dat")
        self.ok("upload-template", "--buffer", "1", "--page", "0", "--out", one,
                "--template-length", "1024")
        # A serial upload brings the module's own length: a wrong setting is caught, no file.
        wrong = self.cli("--json", "save-library", "--out", self.path("x.mb"), *self.SERIAL)
        self.assertEqual(wrong.code, 1, wrong)
        self.assertIn("--template-length 1024", wrong.json()["error"])
        self.assertFalse(os.path.exists(self.path("x.mb")))
        # A character file of another size than one template is refused before the module.
        refused = self.cli("--json", "download-template", "--buffer", "1", "--in", one)
        self.assertEqual(refused.code, 3, refused)
        self.assertIn("not one template of 512 bytes", refused.json()["error"])
        # A library file that is not a whole number of templates: the rest is named and skipped.
        cut = self.path("cut.mb")
        with open(one, "rb") as f, open(cut, "wb") as g:
            g.write(f.read() + b"\x01" * 1000)
        loaded = self.cli("--json", "load-library", "--in", cut, "--start", "5",
                          "--template-length", "1024")
        self.assertEqual(loaded.code, 0, loaded)
        self.assertEqual((loaded.json()["stored"], loaded.json()["skipped_bytes"]), (1, 1000))
        self.assertIn("not a whole number of 1024-byte templates", loaded.err)
        for args, message in [(("--sensor-type", "big"), "normal, aes1711, type1 or type2"),
                              (("--template-length", "768"), "512 or 1024"),
                              (("--sensor-type", "normal", "--template-length", "1024"),
                               "has 512-byte templates")]:
            bad = self.cli("save-library", "--out", self.path("y.mb"), *args)
            self.assertEqual(bad.code, 2, (args, bad))
            self.assertIn(message, bad.err, args)


class ExitStatusTests(Case):
    """Statuses that carry module codes never meet the status of a stop."""

    serial = False

    def test_module_codes_and_their_statuses(self):
        for code, status in [(1, 33), (29, 61), (30, 62), (31, 63)]:
            self.module.ctl("fail 1D %d" % code)
            result = self.cli("--json", "count")
            self.assertEqual((result.code, result.json()["code"]), (status, code), result)
            self.assertEqual(result.json()["exit"], status)

    def test_a_busy_module_is_reported_as_busy(self):
        holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        holder.connect(self.module.usb)
        try:
            busy = self.cli("--json", "count", timeout=30)
        finally:
            holder.close()
        self.assertEqual(busy.code, 5, busy)
        self.assertIn("busy", busy.json()["error"])
        self.assertNotIn("Password", busy.json()["error"])
        self.assertEqual(self.cli("count").code, 0, "free again once the other host left")


class ChecksBeforeSlowWorkTests(Case):
    """What would fail at the end fails before the first slow module command."""

    def test_outputs_pages_and_the_trace_are_checked_first(self):
        self.ok("empty", "--yes")
        self.enroll(4, 1)
        missing = os.path.join(self.dir, "missing")
        occupied = self.path("a-folder")
        os.mkdir(occupied)
        cases = [
            (["save-library", "--out", missing + "/x.mb"], 3, "does not exist", []),
            (["capture", "--out", missing + "/x.bmp"], 3, "does not exist", []),
            (["capture", "--out", occupied], 3, "not a regular file", []),
            (["upload-template", "--buffer", "1", "--out", missing + "/x.dat"], 3,
             "does not exist", []),
            (["enroll", "--page", "1000"], 1, "outside the library", [0x01]),
            (["match", "--page", "1000"], 1, "outside the library", [0x01, 0x07]),
            (["download-template", "--buffer", "1", "--in", "ONE", "--page", "1000"], 1,
             "outside the library", [0x09]),
            (["load-library", "--in", "ONE", "--start", "1000"], 1, "outside the library",
             [0x09]),
        ]
        one = self.path("one.dat")
        self.ok("upload-template", "--buffer", "1", "--page", "1", "--out", one)
        for args, status, message, never in cases:
            args = [one if a == "ONE" else a for a in args]
            trace = self.path("trace.txt")
            if os.path.exists(trace):
                os.unlink(trace)
            start = time.monotonic()
            result = self.cli("--json", "--trace", trace, *args)
            self.assertEqual(result.code, status, (args, result))
            self.assertIn(message, result.json()["error"], args)
            sent = commands(trace)
            for instruction in never:
                self.assertNotIn(instruction, sent, (args, sent))
            if status == 3:
                self.assertEqual(frames(trace), [], "no module command at all: %s" % args)
            self.assertLess(time.monotonic() - start, 8, "no finger was waited for: %s" % args)
        # The same on the serial link, where every silent second counts.
        serial = ("--com", str(COM), "--baud", "57600")
        for args, status, never in [(["save-library", "--out", missing + "/x.mb"], 3, None),
                                    (["enroll", "--page", "1000"], 1, [0x01])]:
            trace = self.path("serial-%s.txt" % args[0])
            result = self.cli("--json", "--trace", trace, *args, *serial)
            self.assertEqual(result.code, status, (args, result))
            if never is None:
                self.assertEqual(frames(trace), [], args)
            else:
                self.assertTrue(frames(trace), args)
                self.assertFalse(set(never) & set(commands(trace)), args)
        unwritable = self.cli("--json", "--trace", missing + "/t.txt", "count")
        self.assertEqual(unwritable.code, 3, unwritable)
        self.assertIn("cannot write the trace file", unwritable.json()["error"])


def run_with_terminal_stderr(args, env, timeout=60):
    """Runs the command with standard error on a pseudo-terminal: (exit, stdout, terminal)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([CLI] + list(args), env=env, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    seen = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the last holder of the slave side has gone
            break
        if not chunk:
            break
        seen += chunk
    out, _ = proc.communicate(timeout=10)
    os.close(master)
    return proc.returncode, out.decode(), seen.decode(errors="replace")


class ProgressTests(Case):
    """Progress lines on a terminal, redrawn in place; nothing of them in a pipe."""

    # A line that drains at 115200 baud, so that the image upload takes seconds.
    options = ("--realtime", "--baud", "12")
    SERIAL = ("--com", str(COM), "--baud", "115200")

    def test_serial_capture_and_library_save_show_progress_on_a_terminal_only(self):
        out = self.path("finger.bmp")
        self.module.ctl("place 5")
        try:
            code, stdout, terminal = run_with_terminal_stderr(
                ["--json", "capture", "--out", out] + list(self.SERIAL), self.env)
            piped = self.cli("capture", "--out", self.path("piped.bmp"), *self.SERIAL)
        finally:
            self.module.ctl("lift")
        self.assertEqual(code, 0, terminal)
        self.assertEqual(len([l for l in stdout.splitlines() if l.strip()]), 1, stdout)
        self.assertIn("image upload: 36864/36864 bytes (100%)", terminal)
        # Drawn while the bytes came in: values between none and all, each redrawn in place.
        done = [int(part.split("/")[0]) for part in terminal.split("image upload: ")[1:]]
        self.assertTrue(any(0 < n < 36864 for n in done), terminal)
        self.assertEqual(done, sorted(done), terminal)
        self.assertIn("\r", terminal)
        self.assertEqual(piped.code, 0, piped)
        self.assertNotIn("image upload", piped.err)
        self.assertNotIn("\r", piped.err)
        self.module.ctl("place 5")
        try:
            code, stdout, terminal = run_with_terminal_stderr(
                ["--json", "test", "--timeout", "5"] + list(self.SERIAL), self.env)
        finally:
            self.module.ctl("lift")
        self.assertEqual(code, 0, terminal)
        self.assertEqual(json.loads(stdout)["verdict"], "PASS", stdout)
        self.assertIn("image upload: 36864/36864 bytes (100%)", terminal)

        self.ok("empty", "--yes")
        self.enroll(1, 0)
        self.enroll(2, 1)
        code, stdout, terminal = run_with_terminal_stderr(
            ["save-library", "--out", self.path("lib.mb")], self.env)
        self.assertEqual(code, 0, terminal)
        self.assertIn("saving the library: 2/2 templates (100%)", terminal)
        self.assertIn("templates/s", terminal)
        self.assertIn("saved 2 templates", stdout)
        piped = self.cli("load-library", "--in", self.path("lib.mb"), "--start", "5")
        self.assertEqual((piped.code, piped.err), (0, ""), piped)


class PortTests(Case):
    """A module at 19200 baud reached by the path of its pseudo-terminal."""

    options = ("--baud", "2")
    usb = False

    def password_frames(self, *args):
        trace = self.path("trace-%d.txt" % time.monotonic_ns())
        reply = self.ok("--trace", trace, *args)
        return reply, commands(trace).count(0x13)

    def test_port_by_path_and_the_remembered_rate(self):
        cache = os.path.join(self.cache, "PrintBench", "cli-baud")
        tty = os.path.realpath(self.module.tty)
        reply, tries = self.password_frames("open", "--port", self.module.tty)
        self.assertEqual((reply["device"], reply["baud"]), (self.module.tty, 19200))
        self.assertEqual(tries, 4, "57600, 115200 and 38400 are silent before 19200")
        with open(cache) as f:
            self.assertIn("2 %s\n" % tty, f.read())
        # The next command, by path or by COM number, tries the remembered rate first.
        for link in (("--port", self.module.tty), ("--com", str(COM))):
            reply, tries = self.password_frames("count", *link)
            self.assertEqual((reply["baud"], tries), (19200, 1), link)
        # The module moves to 57600: the remembered rate is tried once, then refreshed.
        self.ok("set", "--baud", "57600", "--port", self.module.tty)
        try:
            reply, tries = self.password_frames("count", "--port", self.module.tty)
            self.assertEqual((reply["baud"], tries), (57600, 1), "set remembers the new rate")
            with open(cache, "w") as f:
                f.write("2 %s\n" % tty)
            reply, tries = self.password_frames("count", "--port", self.module.tty)
            self.assertEqual((reply["baud"], tries), (57600, 2))
            with open(cache) as f:
                self.assertIn("6 %s\n" % tty, f.read())
        finally:
            self.ok("set", "--baud", "19200", "--port", self.module.tty)
        missing = self.cli("--json", "open", "--port", self.path("no-tty"))
        self.assertEqual(missing.code, 4, missing)
        ports = self.ok("ports")
        self.assertIsInstance(ports["serial"], list)
        self.assertIsInstance(ports["serial_by_id"], list)


class StationTests(Case):
    """printbench-cli test on a good module, and on one with a fault injected at each step."""

    def notepad(self, page=15):
        return self.ok("notepad-read", "--page", str(page))["hex"]

    def station(self, *args, finger=True):
        if finger:
            self.module.ctl("place 7")
        try:
            return self.cli("--json", "test", "--timeout", "2", *args)
        finally:
            if finger:
                self.module.ctl("lift")

    def test_a_good_module_passes_on_both_links(self):
        kept = "5A " * 31 + "A5"
        self.ok("notepad-write", "--page", "15", "--hex", kept)
        for link in [(), ("--com", str(COM), "--baud", "57600")]:
            result = self.station(*link)
            self.assertEqual(result.code, 0, result)
            reply = result.json()
            self.assertEqual(reply["verdict"], "PASS")
            self.assertEqual([s["step"] for s in reply["steps"]],
                             ["password", "information page", "capture", "image quality",
                              "template count", "notepad"])
            self.assertEqual({s["result"] for s in reply["steps"]}, {"PASS"}, reply)
            self.assertGreater(reply["image_spread"], 20)
            self.assertLess(reply["blank_row_share"], 0.5)
            self.assertEqual(self.notepad(), kept, "the scratch page is restored")
        self.module.ctl("place 7")
        try:
            text = self.cli("test")
        finally:
            self.module.ctl("lift")
        self.assertEqual(text.code, 0, text)
        lines = text.out.splitlines()
        self.assertEqual(len(lines), 7, text.out)
        self.assertTrue(all(line.startswith("PASS  ") for line in lines), text.out)

    def test_station_lines_in_chinese_under_zh_CN(self):
        env = dict(self.env, LANG="zh_CN.UTF-8")
        self.module.ctl("place 7")
        try:
            text = run(CLI, ["test", "--timeout", "2"], env=env)
            reply = run(CLI, ["--json", "test", "--timeout", "2"], env=env)
        finally:
            self.module.ctl("lift")
        self.assertEqual(text.code, 0, text)
        lines = text.out.splitlines()
        self.assertEqual([line.split()[:2] for line in lines[:3]],
                         [["通过", "密码"], ["通过", "信息页"], ["通过", "采集图像"]], text.out)
        self.assertEqual(lines[-1], "通过  全部 6 步")
        self.assertIn("请将手指放在传感器上", text.err)
        # The JSON keeps its keys and step names: only the details are for people.
        steps = reply.json()["steps"]
        self.assertEqual(steps[0]["step"], "password")
        self.assertEqual({s["result"] for s in steps}, {"PASS"})

    def test_failures_and_provisioning_in_chinese_under_zh_CN(self):
        env = dict(self.env, LANG="zh_CN.UTF-8")
        plan = self.path("plan.json")
        with open(plan, "w") as f:
            json.dump({"image_quality": {"min_spread": 250}, "template_count": {"min": 5000}}, f)

        def lines(*args):
            self.module.ctl("place 7")
            try:
                result = run(CLI, ["test", "--timeout", "2"] + list(args), env=env)
            finally:
                self.module.ctl("lift")
            return result, {line.split()[1]: line for line in result.out.splitlines()
                            if len(line.split()) > 1}

        self.module.ctl("fail 18 24")
        failed, by_step = lines("--plan", plan, "--provision", "--set-address", "0000BEEF")
        self.assertEqual(failed.code, 6, failed)
        for step, text in [("图像质量", "（要求：均值 20 到 235，离散度至少 250，空白行至多 50%）"),
                           ("模板数", "（测试计划要求 5000 个或更多）"),
                           ("记事本", "写入第 15 页："),
                           ("设置地址", "模块未通过检查，不做设置")]:
            self.assertIn(text, by_step[step], failed.out)
        self.module.ctl("fail 15 24")
        refused, by_step = lines("--provision", "--set-address", "0000BEEF")
        self.assertEqual(refused.code, 6, refused)
        self.assertIn("已拒绝：", by_step["设置地址"], refused.out)
        # Beyond the module's own names (its sensor) and the command to type, no English word.
        for line in failed.out.splitlines() + refused.out.splitlines():
            self.assertNotRegex(line, "[a-z]{3,}", line)

    def test_each_failing_step_is_reported_and_the_module_is_left_as_it_was(self):
        kept = "01 " * 31 + "02"
        self.ok("notepad-write", "--page", "15", "--hex", kept)
        count = self.ok("count")["count"]
        cases = [("fail 16 1 2", True, {"information page": "FAIL"}),
                 (None, False, {"capture": "FAIL", "image quality": "SKIP"}),
                 ("fail 1D 24", True, {"template count": "FAIL"}),
                 ("fail 18 24", True, {"notepad": "FAIL"}),
                 ("fail 19 1 2", True, {"notepad": "FAIL"})]
        for fault, finger, failing in cases:
            if fault:
                self.module.ctl(fault)
            result = self.station(finger=finger)
            self.assertEqual(result.code, 6, (fault, result))
            reply = result.json()
            self.assertEqual(reply["verdict"], "FAIL")
            results = {s["step"]: s["result"] for s in reply["steps"]}
            for step, outcome in results.items():
                self.assertEqual(outcome, failing.get(step, "PASS"), (fault, reply["steps"]))
            self.assertEqual(self.notepad(), kept, fault)
            self.assertEqual(self.ok("count")["count"], count, fault)
        wrong = self.cli("--json", "test", "--password", "00000000")
        self.assertEqual(wrong.code, 6, wrong)
        steps = wrong.json()["steps"]
        self.assertEqual((steps[0]["step"], steps[0]["result"]), ("password", "FAIL"))
        self.assertIn("Password error", steps[0]["detail"])
        self.assertEqual({s["result"] for s in steps[1:]}, {"SKIP"})

    def test_provisioning_only_when_asked_and_only_on_a_good_module(self):
        for args, message in [(("--set-address", "12345678"), "needs --provision"),
                              (("--provision",), "needs at least one"),
                              (("--provision", "--set-baud", "1200"), "--set-baud needs")]:
            refused = self.cli("test", *args)
            self.assertEqual(refused.code, 2, (args, refused))
            self.assertIn(message, refused.err)
        self.module.ctl("fail 1D 24")
        failing = self.station("--provision", "--set-packet-size", "0")
        self.assertEqual(failing.code, 6, failing)
        self.assertEqual(failing.json()["steps"][-1]["result"], "SKIP")
        self.assertEqual(self.ok("info")["packet_size_code"], 2, "nothing was changed")
        done = self.station("--provision", "--set-packet-size", "3", "--set-address", "12345678")
        self.assertEqual(done.code, 0, done)
        self.assertEqual([s["step"] for s in done.json()["steps"]][-2:],
                         ["set packet size", "set address"])
        info = self.ok("info", "--address", "12345678")
        self.assertEqual((info["address"], info["packet_size_code"]), ("12345678", 3))
        back = self.station("--address", "12345678", "--provision", "--set-packet-size", "2",
                            "--set-address", "FFFFFFFF")
        self.assertEqual(back.code, 0, back)
        self.assertEqual(self.ok("info")["address"], "FFFFFFFF")


class ModuleIdTests(Case):
    """--module-id from the command line or a scanner's line, kept on a notepad page."""

    serial = False

    def station(self, *args, stdin=b""):
        self.module.ctl("place 6")
        try:
            proc = subprocess.run([CLI, "--json", "test", "--timeout", "2"] + list(args),
                                  env=self.env, input=stdin, capture_output=True, timeout=60)
        finally:
            self.module.ctl("lift")
        return proc.returncode, json.loads(proc.stdout), proc

    def page(self, number):
        return self.ok("notepad-read", "--page", str(number))["hex"]

    def test_ids_from_the_command_line_a_scanner_and_the_module(self):
        empty = " ".join(["00"] * 32)
        self.ok("notepad-write", "--page", "12", "--hex", "")
        for args, stdin, code, step, detail in [
                (("--module-id", "SN-7"), b"", 0, "PASS", "SN-7 (given)"),
                (("--module-id", "-"), b"LBL 0815\r\n", 0, "PASS", "LBL 0815 (given)"),
                (("--id-page", "12"), b"", 6, "FAIL", "page 12 holds no module id"),
                (("--module-id", "SN-8", "--id-page", "12"), b"", 0, "PASS",
                 "SN-8 (given; page 12 holds none yet)"),
                (("--module-id", "SN-8", "--id-page", "12", "--provision"), b"", 0, "PASS",
                 "SN-8 (given; page 12 holds none yet)"),
                (("--id-page", "12"), b"", 0, "PASS", "SN-8 (from page 12)"),
                (("--module-id", "SN-8", "--id-page", "12", "--provision"), b"", 0, "PASS",
                 "SN-8 (given, on page 12)"),
                (("--module-id", "SN-9", "--id-page", "12", "--provision"), b"", 6, "FAIL",
                 "the module keeps the id SN-8 on page 12, not SN-9")]:
            status, reply, proc = self.station(*args, stdin=stdin)
            self.assertEqual(status, code, (args, proc))
            steps = {s["step"]: s for s in reply["steps"]}
            self.assertEqual(steps["module id"]["result"], step, (args, reply))
            self.assertTrue(steps["module id"]["detail"].startswith(detail), (args, reply))
            if status == 0:
                self.assertEqual(reply["module_id"], detail.split(" (")[0], args)
            if "--provision" in args and status == 0:
                self.assertEqual(steps["write module id"]["result"], "PASS", args)
        self.assertEqual(self.page(12).split()[:4], ["53", "4E", "2D", "38"], "SN-8 was kept")
        self.assertNotEqual(self.page(12), empty)
        # The record names the module the fixture holds, also when the label said another.
        listed = self.cli("results", "list", "--module-id", "SN-8")
        self.assertEqual(listed.out.splitlines()[-1], "5 runs", listed)
        self.assertIn("FAIL    module id", listed.out)

    def test_ids_that_are_refused_before_the_module_is_opened(self):
        for args, stdin in [(("--module-id", ""), b""), (("--module-id", "x" * 33), b""),
                            (("--module-id", " SN"), b""), (("--module-id", "a\tb"), b""),
                            (("--module-id", "-"), b"\n"), (("--module-id", "-"), b"x" * 40),
                            (("--module-id", "SN", "--id-page", "15"), b""),
                            (("--module-id", "SN", "--id-page", "16"), b"")]:
            proc = subprocess.run([CLI, "test"] + list(args), env=self.env, input=stdin,
                                  capture_output=True, timeout=30)
            self.assertEqual(proc.returncode, 2, (args, proc))
            self.assertEqual(proc.stdout, b"", args)


class PlanTests(Case):
    """--plan: a product's limits; the default plan is today's fixed test."""

    serial = False

    def station(self, plan=None):
        args = ["--json", "test", "--timeout", "2"]
        if plan is not None:
            path = self.path("plan.json")
            with open(path, "w") as f:
                f.write(plan if isinstance(plan, str) else json.dumps(plan))
            args += ["--plan", path]
        self.module.ctl("place 2")
        try:
            return self.cli(*args)
        finally:
            self.module.ctl("lift")

    def test_limits_of_a_plan(self):
        default = self.station()
        self.assertEqual(default.code, 0, default)
        self.assertEqual((default.json()["plan"], default.json()["plan_source"]),
                         ("default", "built-in"))
        for plan, failing, text in [
                ({"product": "A", "firmware_version": "VM 1.00"}, None, None),
                ({"product": "B", "firmware_version": "VM 2.00"}, "information page",
                 "the plan wants 'VM 2.00'"),
                ({"product": "C", "template_count": {"min": 1}}, "template count",
                 "the plan wants 1 or more"),
                ({"product": "D", "image_quality": {"min_spread": 250}}, "image quality",
                 "spread at least 250")]:
            result = self.station(plan)
            reply = result.json()
            self.assertEqual(reply["plan"], plan["product"])
            results = {s["step"]: s for s in reply["steps"]}
            if failing is None:
                self.assertEqual(result.code, 0, result)
                continue
            self.assertEqual(result.code, 6, result)
            self.assertEqual(results[failing]["result"], "FAIL", reply)
            self.assertIn(text, results[failing]["detail"])

    def test_plans_that_are_refused_before_the_module_is_opened(self):
        for plan, reason in [("{", "not a JSON object"), ("[1]", "not a JSON object"),
                             ({"produkt": "A"}, 'unknown key "produkt"'),
                             ({"image_quality": {"min_mean": 300}}, "min_mean needs a number"),
                             ({"image_quality": {"min_mean": 200, "max_mean": 100}},
                              "min_mean is above max_mean"),
                             ({"template_count": {"max": -1}}, "max needs a whole number"),
                             ({"template_count": {"min": 1.5}}, "min needs a whole number"),
                             ({"firmware_version": 7}, "firmware_version needs a text"),
                             (" " * 70000, "file too large")]:
            result = self.station(plan)
            self.assertEqual(result.code, 3, (plan, result))
            self.assertIn(reason, result.json()["error"], str(plan)[:80])


class OptionalStepTests(Case):
    """A plan's burn (of an image with its SHA-256) and reference-finger match."""

    serial = False

    def setUp(self):
        super().setUp()
        self.image = os.urandom(4000)
        with open(self.path("fw.bin"), "wb") as f:
            f.write(self.image)
        self.sha = hashlib.sha256(self.image).hexdigest()

    def station(self, plan, finger=3, trace=None):
        with open(self.path("plan.json"), "w") as f:
            json.dump(plan, f)
        self.module.ctl("place %d" % finger)
        traced = ["--trace", trace] if trace else []
        try:
            return self.cli("--json", *traced, "test", "--timeout", "2", "--plan",
                            self.path("plan.json"))
        finally:
            self.module.ctl("lift")

    def status(self):
        return dict(word.split("=", 1) for word in self.module.ctl("status").split()[1:]
                    if "=" in word)

    def steps(self, result):
        return {s["step"]: s for s in result.json()["steps"]}

    def test_a_burn_checks_the_image_and_comes_first(self):
        before = self.status()
        burns = int(before["burns"])
        done = self.station({"burn": {"file": "fw.bin", "sha256": self.sha.upper()}})
        self.assertEqual(done.code, 0, done)
        names = [s["step"] for s in done.json()["steps"]]
        self.assertEqual(names[:3], ["password", "burn", "information page"])
        self.assertEqual(self.steps(done)["burn"]["state"], "done")
        burned = self.status()
        self.assertEqual(int(burned["burns"]), burns + 1)
        self.assertNotEqual(burned["firmware"], before["firmware"])
        # The module holds what the burn command sends of the same file.
        self.ok("burn", "--in", self.path("fw.bin"), "--yes")
        self.assertEqual(self.status()["firmware"], burned["firmware"])
        burns += 1
        # The module got a garbled burn command once: burned once more on a link opened again.
        self.module.ctl("fail 1A 1")
        retried = self.station({"burn": {"file": "fw.bin", "sha256": self.sha}})
        self.assertEqual(retried.code, 0, retried)
        self.assertIn("retry", self.steps(retried)["burn"], retried.json())
        self.assertEqual(int(self.status()["burns"]), burns + 2)
        # Refused twice in a row. Over USB the library reads no answer to the burn command:
        # the refused data block shows as not delivered (not done) or, when the module closed
        # the link meanwhile, as a failed send (unknown). Never a pass, never a burn.
        self.module.ctl("fail 1A 245 2")
        refused = self.station({"burn": {"file": "fw.bin", "sha256": self.sha}})
        burn = self.steps(refused)["burn"]
        self.assertIn((refused.code, burn["result"], burn["state"]),
                      [(6, "FAIL", "not done"), (7, "UNKNOWN", "unknown")], refused)
        self.assertIn("retry", burn)
        self.assertEqual(int(self.status()["burns"]), burns + 2)
        again = self.station({"burn": {"file": "fw.bin", "sha256": self.sha}})
        self.assertEqual(again.code, 0, again)
        self.assertEqual(int(self.status()["burns"]), burns + 3)

    def burn_commands(self, plan, trace):
        """The station test with a trace: (result, burn commands the host sent)."""
        result = self.station(plan, trace=trace)
        sent = 0
        with open(trace) as f:
            for line in f:
                words = line.split()
                # time > link EF 01 address(4) 01 length(2) instruction (frame lines only: a
                # bulk transfer's line has a word after the link)
                if (len(words) > 12 and words[1] == ">" and len(words[3]) == 2 and
                        words[9] == "01" and words[12] == "1A"):
                    sent += 1
        return result, sent

    def test_a_refused_data_block_is_burned_once_more_then_not_done(self):
        # Over USB the library reads no answer to the burn command: a module that refused it
        # does not take the first data block, which reads as 14. The burn then goes once more
        # on a link opened again; refused again, it is not done, and the rest is tested.
        plan = {"burn": {"file": "fw.bin", "sha256": self.sha}}
        refusal = "Module can't receive succedent package (14)"
        reference = self.station(plan)
        self.assertEqual(reference.code, 0, reference)
        firmware = self.status()["firmware"]
        for n, control in enumerate(["fail 1A 245", "fail 1A 1", "arm 2 fail 245"]):
            with self.subTest(control=control):
                burns = int(self.status()["burns"])
                self.module.ctl(control)
                result, sent = self.burn_commands(plan, self.path("once-%d.trace" % n))
                self.assertEqual(result.code, 0, result)
                burn = self.steps(result)["burn"]
                self.assertEqual((burn["result"], burn["state"], burn.get("retry")),
                                 ("PASS", "done", refusal), burn)
                self.assertEqual(sent, 2, "the refused burn and its retry")
                self.assertEqual(int(self.status()["burns"]), burns + 1)
                self.assertEqual(self.status()["firmware"], firmware)
        burns = int(self.status()["burns"])
        self.module.ctl("fail 1A 245 2")
        result, sent = self.burn_commands(plan, self.path("twice.trace"))
        self.assertEqual(result.code, 6, result)
        self.assertEqual(result.json()["verdict"], "FAIL")
        steps = self.steps(result)
        self.assertEqual((steps["burn"]["result"], steps["burn"]["state"]), ("FAIL", "not done"))
        self.assertIn("the module refused it: " + refusal, steps["burn"]["detail"])
        self.assertEqual(steps["burn"]["retry"], refusal)
        self.assertEqual(sent, 2, "one retry, no more")
        self.assertEqual(int(self.status()["burns"]), burns, "nothing burned")
        self.assertEqual(self.status()["failures"], "0", "both refusals used")
        # The module is tested all the same, on the firmware it kept.
        self.assertEqual({s["result"] for name, s in steps.items() if name != "burn"}, {"PASS"})
        again = self.station(plan)
        self.assertEqual(again.code, 0, again)
        self.assertNotIn("retry", self.steps(again)["burn"])
        self.assertEqual(int(self.status()["burns"]), burns + 1)

    def test_a_stop_during_the_burn_ends_the_test_after_it(self):
        burns = int(self.status()["burns"])
        with open(self.path("plan.json"), "w") as f:
            json.dump({"burn": {"file": "fw.bin", "sha256": self.sha}}, f)
        deadline = time.monotonic() + 30
        self.module.ctl("place 3")
        try:
            proc = start(CLI, ["--json", "test", "--timeout", "2", "--plan",
                               self.path("plan.json")], self.env)
            # The module has the image; the library waits 5 s after the data before it returns.
            while int(self.status()["burns"]) == burns:
                self.assertLess(time.monotonic(), deadline, "the burn never arrived")
                time.sleep(0.02)
            proc.send_signal(signal.SIGINT)
            out, err = proc.communicate(timeout=60)
        finally:
            self.module.ctl("lift")
        result = Result(types.SimpleNamespace(returncode=proc.returncode, stdout=out, stderr=err))
        self.assertEqual(result.code, 130, result)
        steps = self.steps(result)
        self.assertEqual(result.json()["verdict"], "STOPPED")
        self.assertEqual(steps["burn"]["state"], "done", steps)
        self.assertEqual(int(self.status()["burns"]), burns + 1, "the burn under way finished")
        self.assertEqual({steps[name]["result"] for name in steps if name not in
                          ("password", "burn")}, {"SKIP"}, steps)

    def test_images_and_references_that_are_refused_before_the_module_is_opened(self):
        with open(self.path("short.dat"), "wb") as f:
            f.write(b"\0" * 100)
        commands = int(self.status()["commands"])
        for plan, reason in [
                ({"burn": {"file": "fw.bin", "sha256": "0" * 64}}, "has the SHA-256 " + self.sha),
                ({"burn": {"file": "fw.bin", "sha256": "xyz"}}, "64 hexadecimal digits"),
                ({"burn": {"sha256": self.sha}}, "burn needs file"),
                ({"burn": {"file": "missing.bin", "sha256": self.sha}}, "missing.bin"),
                ({"burn": {"file": "fw.bin", "sha256": self.sha, "mode": 256}}, "mode needs"),
                ({"reference_match": {}}, "either page or template_file"),
                ({"reference_match": {"page": 1, "template_file": "a.dat"}}, "either page"),
                ({"reference_match": {"template_file": "short.dat"}}, "holds 100 bytes"),
                ({"reference_match": {"page": 1, "min_scor": 5}}, 'unknown key "min_scor"')]:
            result = self.station(plan)
            self.assertEqual(result.code, 3, (plan, result))
            self.assertIn(reason, result.json()["error"], plan)
        self.assertEqual(int(self.status()["commands"]), commands, "no module was opened")

    def test_a_reference_finger_on_a_page_or_from_a_file(self):
        self.enroll(3, 9)
        self.ok("upload-template", "--buffer", "1", "--page", "9", "--out", self.path("ref.dat"))
        for reference in [{"page": 9}, {"template_file": "ref.dat"}]:
            good = self.station({"reference_match": dict(reference, min_score=60)})
            self.assertEqual(good.code, 0, (reference, good))
            names = [s["step"] for s in good.json()["steps"]]
            self.assertEqual(names[names.index("image quality") + 1], "reference match")
            self.assertIn("score", self.steps(good)["reference match"]["detail"])
            other = self.station({"reference_match": reference}, finger=5)
            self.assertEqual(other.code, 6, (reference, other))
            self.assertEqual(self.steps(other)["reference match"]["result"], "FAIL")
            self.assertIn("the plan wants at least 50",
                          self.steps(other)["reference match"]["detail"])
        high = self.station({"reference_match": {"page": 9, "min_score": 65535}})
        self.assertEqual(self.steps(high)["reference match"]["result"], "FAIL", high)
        # A link that fails once during the match: the whole match runs once more.
        self.module.ctl("fail 03 1")
        retried = self.station({"reference_match": {"page": 9}})
        self.assertEqual(retried.code, 0, retried)
        self.assertIn("retry", self.steps(retried)["reference match"], retried.json())
        self.ok("delete", "--page", "9")


class ModuleGoneTests(unittest.TestCase):
    """The module process killed while the station test waits for its answer, and started again
    from its state file only afterwards: the change cannot be checked in between, so the run
    must end UNKNOWN (exit status 7) and say how to finish, and doing that must finish it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-gone-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "module.state")
        self.modules = []
        self.addCleanup(lambda: [m.close() for m in self.modules])
        self.start_module()

    def start_module(self):
        self.module = Module(VMODULE, "--state", self.state, serial=False)
        self.modules.append(self.module)
        self.env = dict(self.module.env(), XDG_CACHE_HOME=self.dir)

    def cli(self, *args):
        return run(CLI, list(args), env=self.env)

    def hex_of(self, page, *link):
        result = self.cli("--json", "notepad-read", "--page", str(page), *link)
        self.assertEqual(result.code, 0, result)
        return result.json()["hex"]

    def kill_at(self, args, instruction, after):
        """Runs the station test with a finger; the module is killed while the command frame
        `after` frames past the first one with `instruction` is held. The run's result."""
        trace = os.path.join(self.dir, "trace")
        self.module.ctl("place 7")
        dry = self.cli("test", "--timeout", "2", "--trace", trace, *args)
        self.assertEqual(dry.code, 0, dry)
        sent = commands(trace)
        os.remove(trace)
        self.assertIn(instruction, sent)
        self.reset(args)
        self.module.ctl("arm %d hold" % (sent.index(instruction) + 1 + after))
        proc = start(CLI, ["--json", "test", "--timeout", "2"] + list(args), self.env)
        deadline = time.monotonic() + 30
        while self.module.status()["held"] == "none" and proc.poll() is None:
            self.assertLess(time.monotonic(), deadline, "the command was never held")
            time.sleep(0.02)
        self.module.proc.kill()  # the module and its link are gone, for good
        self.module.proc.wait()
        out, err = proc.communicate(timeout=60)
        return Result(types.SimpleNamespace(returncode=proc.returncode, stdout=out, stderr=err))

    def reset(self, args):
        """Undoes the dry run's provisioning, so that the walk starts from the old settings."""
        if "--set-address" in args:
            new = args[args.index("--set-address") + 1]
            back = self.cli("test", "--timeout", "2", "--address", new, "--provision",
                            "--set-address", "FFFFFFFF")
            self.assertEqual(back.code, 0, back)

    def test_a_scratch_page_that_cannot_be_put_back(self):
        kept = " ".join("%02X" % (i * 5 + 1) for i in range(32))
        self.assertEqual(self.cli("notepad-write", "--page", "15", "--hex", kept).code, 0)
        # Held: the read-back of the pattern, which the module has written by then.
        result = self.kill_at([], 0x18, 1)
        self.assertEqual(result.code, 7, result)
        reply = result.json()
        self.assertEqual((reply["verdict"], reply["unknown"]), ("UNKNOWN", ["notepad"]), reply)
        notepad = [s for s in reply["steps"] if s["step"] == "notepad"][0]
        self.assertEqual((notepad["result"], notepad["state"]), ("UNKNOWN", "unknown"))
        command = 'printbench-cli notepad-write --page 15 --hex "%s"' % kept
        self.assertIn(command, notepad["detail"])
        self.start_module()
        self.assertNotEqual(self.hex_of(15), kept, "the pattern is on the page, as feared")
        restore = run(CLI, shlex.split(command)[1:], env=self.env)
        self.assertEqual(restore.code, 0, restore)
        self.assertEqual(self.hex_of(15), kept)
        self.module.ctl("place 7")
        again = self.cli("--json", "test", "--timeout", "2")
        self.assertEqual(again.code, 0, again)
        self.assertEqual(self.hex_of(15), kept)

    def test_a_burn_whose_module_is_gone(self):
        image = os.urandom(3000)
        with open(os.path.join(self.dir, "fw.bin"), "wb") as f:
            f.write(image)
        plan = os.path.join(self.dir, "plan.json")
        with open(plan, "w") as f:
            json.dump({"burn": {"file": "fw.bin", "sha256": hashlib.sha256(image).hexdigest()}}, f)
        result = self.kill_at(["--plan", plan], 0x1A, 0)  # held: the burn command
        self.assertEqual(result.code, 7, result)
        reply = result.json()
        self.assertEqual((reply["verdict"], reply["unknown"]), ("UNKNOWN", ["burn"]), reply)
        burn = [s for s in reply["steps"] if s["step"] == "burn"][0]
        self.assertIn("run the same command again to burn it anew", burn["detail"])
        self.start_module()
        self.module.ctl("place 7")
        again = self.cli("--json", "test", "--timeout", "2", "--plan", plan)
        self.assertEqual(again.code, 0, again)
        self.assertEqual(self.module.status()["burns"], "1", "burned by the re-run")

    def test_a_provisioning_write_that_cannot_be_checked(self):
        args = ["--provision", "--set-address", "0000BEEF"]
        result = self.kill_at(args, 0x15, 0)  # held: the address write itself
        self.assertEqual(result.code, 7, result)
        reply = result.json()
        self.assertEqual((reply["verdict"], reply["unknown"]), ("UNKNOWN", ["set address"]), reply)
        self.assertIn("run the same command again", reply["error"])
        self.start_module()
        self.module.ctl("place 7")
        again = self.cli("--json", "test", "--timeout", "2", *args)
        self.assertEqual(again.code, 0, again)
        info = self.cli("--json", "info", "--address", "0000BEEF")
        self.assertEqual((info.code, info.json()["address"]), (0, "0000BEEF"), info)


class FixtureTests(unittest.TestCase):
    """Several fixtures tested in parallel, and --watch waiting for the next module."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-fixtures-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("VANTOR_")}
        self.env.update(LANG="C.UTF-8", XDG_CACHE_HOME=self.dir,
                        XDG_DATA_HOME=os.path.join(self.dir, "data"))
        for name in ("LC_ALL", "PRINTBENCH_RESULTS"):
            self.env.pop(name, None)

    def module_at(self, name, finger):
        """A virtual module on the USB socket <dir>/<name>.sock, with a finger on its sensor."""
        socket_path = os.path.join(self.dir, name + ".sock")
        control = os.path.join(self.dir, name + ".control")
        proc = subprocess.Popen([VMODULE, "--usb", socket_path, "--control", control],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        self.assertEqual(proc.stdout.readline().strip(), b"ready")
        self.control(control, "place %d" % finger)
        return socket_path, control, proc

    def control(self, path, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(path)
            s.sendall(line.encode() + b"\n")
            self.assertTrue(s.recv(200).startswith(b"ok"), line)

    def test_fixtures_in_parallel_each_with_its_own_result(self):
        fixtures = [self.module_at(name, finger) for name, finger in
                    [("a", 1), ("b", 2), ("c", 3)]]
        self.env["VANTOR_VIRTUAL_USB"] = ":".join(path for path, _, _ in fixtures)
        a, b, c = (path for path, _, _ in fixtures)
        self.control(fixtures[2][1], "fail 1D 24")
        result = run(CLI, ["test", "--timeout", "2", "--usb-port", a, "--usb-port", c],
                     env=self.env)
        self.assertEqual(result.code, 6, result)
        lines = sorted(result.out.splitlines())
        self.assertEqual(len(lines), 2, result)
        self.assertEqual(lines[0], a + "  PASS  -  all 6 steps")
        self.assertEqual(lines[1], c + "  FAIL  -  template count FAIL")
        reply = run(CLI, ["--json", "test", "--timeout", "2", "--usb-port", b, "--usb-port", a],
                    env=self.env)
        self.assertEqual(reply.code, 0, reply)
        objects = [json.loads(line) for line in reply.out.splitlines()]
        self.assertEqual(sorted(o["fixture"] for o in objects[:2]), sorted([a, b]))
        self.assertEqual({o["verdict"] for o in objects[:2]}, {"PASS"})
        self.assertEqual(objects[2]["fixtures_tested"], 2)
        # Each fixture's test keeps its own record; the run of several keeps none of its own.
        runs = json.loads(run(CLI, ["results", "export", "--format", "json"], env=self.env).out)
        self.assertEqual(len(runs), 4, runs)
        self.assertEqual(sorted(r["verdict"] for r in runs), ["FAIL", "PASS", "PASS", "PASS"])
        refused = run(CLI, ["test", "--usb-port", a, "--usb-port", b, "--module-id", "X"],
                      env=self.env)
        self.assertEqual(refused.code, 2, refused)
        self.assertEqual(run(CLI, ["open", "--usb-port", a, "--usb-port", b], env=self.env).code,
                         2)

    def test_watch_tests_each_module_that_comes_once(self):
        path = os.path.join(self.dir, "w.sock")
        self.env["VANTOR_VIRTUAL_USB"] = path
        watch = subprocess.Popen([CLI, "--json", "test", "--watch", "--timeout", "2"],
                                 env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: watch.poll() is None and (watch.kill(), watch.wait()))
        seen = []
        for finger in (4, 5):
            _, _, module = self.module_at("w", finger)
            line = watch.stdout.readline()
            reply = json.loads(line)
            self.assertEqual((reply["fixture"], reply["verdict"]), (path, "PASS"), line)
            seen.append(reply["image_mean"])
            time.sleep(1)  # still there: not tested again
            module.terminate()
            module.wait()
            time.sleep(0.5)  # gone: the next module on the port is a new one
        watch.send_signal(signal.SIGINT)
        rest, _ = watch.communicate(timeout=30)
        self.assertEqual(watch.returncode, 130)
        self.assertEqual(json.loads(rest)["fixtures_tested"], 2, rest)


class BlankSensorTests(Case):
    """A sensor whose lower two thirds stay white (a dead part of the sensor): the finger is
    seen and captured, the image-quality step fails."""

    serial = False

    @classmethod
    def setUpClass(cls):
        cls.images = tempfile.mkdtemp(prefix="cli-images-", dir="/tmp")
        header = b"BM" + struct.pack("<IHHI", BMP_SIZE, 0, 0, 1078)
        header += struct.pack("<IiiHHIIiiII", 40, 256, 288, 1, 8, 0, 256 * 288, 0, 0, 0, 0)
        palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
        ridges = bytes(40 if x % 8 < 4 else 200 for x in range(256))
        rows = [ridges if y < 96 else b"\xff" * 256 for y in range(288)]
        with open(os.path.join(cls.images, "dead.bmp"), "wb") as f:
            f.write(header + palette + b"".join(reversed(rows)))
        cls.options = ("--images", cls.images)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.images, True)

    def test_mostly_blank_images_fail_the_quality_step(self):
        self.module.ctl("place 1")
        try:
            result = self.cli("--json", "test")
        finally:
            self.module.ctl("lift")
        self.assertEqual(result.code, 6, result)
        reply = result.json()
        results = {s["step"]: s["result"] for s in reply["steps"]}
        self.assertEqual((results["capture"], results["image quality"]), ("PASS", "FAIL"))
        self.assertAlmostEqual(reply["blank_row_share"], 192 / 288, places=2)


class StreamTests(Case):
    """'-' as standard output and standard input; help that shows what is required."""

    serial = False

    def test_standard_streams(self):
        self.ok("empty", "--yes")
        self.enroll(6, 2)
        self.module.ctl("place 6")
        try:
            image = subprocess.run([CLI, "capture", "--out", "-"], env=self.env,
                                   capture_output=True, timeout=60)
        finally:
            self.module.ctl("lift")
        self.assertEqual(image.returncode, 0, image.stderr)
        self.assertEqual((len(image.stdout), image.stdout[:2]), (BMP_SIZE, b"BM"))
        self.assertIn(b"image written to -", image.stderr)
        template = subprocess.run([CLI, "upload-template", "--buffer", "1", "--page", "2",
                                   "--out", "-"], env=self.env, capture_output=True, timeout=60)
        self.assertEqual((template.returncode, len(template.stdout)), (0, 512), template.stderr)
        stored = subprocess.run([CLI, "--json", "download-template", "--buffer", "1", "--in", "-",
                                 "--page", "9"], env=self.env, input=template.stdout,
                                capture_output=True, timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)
        self.assertEqual(self.ok("list")["pages"], [2, 9])
        both = self.cli("--json", "capture", "--out", "-")
        self.assertEqual(both.code, 2, both)
        self.assertIn("--json", both.json()["error"])
        self.assertFalse(os.path.exists("-"))

    def test_texts_follow_the_locale(self):
        for lang, texts in [("C.UTF-8", ["security level: 3 -> 3", "Opened USB_No.0",
                                         "templates: "]),
                            ("zh_CN.UTF-8", ["安全等级：3 -> 3", "已打开 USB_No.0", "模板个数："])]:
            shown = [run(CLI, args, env=self.env, extra_env={"LANG": lang}).out
                     for args in (["set", "--security-level", "3"], ["open"], ["count"])]
            for text, out in zip(texts, shown):
                self.assertIn(text, out, lang)
        refused = run(CLI, ["notepad-write", "--page", "1", "--hex", "ABD"], env=self.env,
                      extra_env={"LANG": "zh_CN.UTF-8"})
        self.assertEqual(refused.code, 2, refused)
        self.assertIn("值之间用一个空格隔开", refused.err)

    def test_help_shows_required_options_and_defaults(self):
        text = self.cli("enroll", "--help").out
        self.assertIn("enroll --page N [--presses N]", text)
        self.assertRegex(text, r"--page N +required")
        self.assertRegex(text, r"--presses N +default: 2")
        self.assertIn("--port PATH", text)
        usage = self.cli("--help").out
        self.assertIn("  test ", usage)
        self.assertIn("33-63 module code 1-31", usage)


if __name__ == "__main__":
    import cli_driver
    cli_driver.run_group(sys.modules[__name__], sys.argv)
