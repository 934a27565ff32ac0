"""The station test with provisioning, walked one module command at a time: a fault at the Nth
command for every N (its answer lost, noise before its answer, the link dropped after the module
carried it out, a refusal in place of the command), or a stop (SIGINT) while the Nth command is
on its way. After each run the module must be as the run reported it: every change reported
done is on the module, every change reported not done is not, the scratch page holds its old
contents unless the run said it may not, a stop ran no provisioning command, and a plain re-run
of the same command finishes the provisioning and passes.

A relay between printbench-cli and a real vmodule process's virtual USB socket counts the
command frames and makes the fault; the module behind it is the real one.

With a plan (MODE+reference, MODE+burn) the test plan adds its optional steps: a reference
match against a template file of the finger on the sensor (nothing of it stays on the module:
after a fault that the run survives once, the match must still pass), and a burn of a firmware
image (done: the module holds the image; not done: it holds the firmware it had; unknown: either,
and the re-run burns it). The reference walk takes every command; the burn walk, whose every run
waits out the library's 5 seconds after the burn, takes the commands from the password check to
the information page read after the burn (WALK_EVERY=1: every command).

On a serial line the virtual module makes the fault itself: its control command `arm N <fault>`
(`scripts/test` leaves out the lost answer there, as each run waits out the 8-second answer
limit; scripts/fault-walk takes it).

A stop is SIGINT (`stop`), SIGTERM (`term`) or SIGKILL (`kill`: nothing is reported, so each
change may be made or not and the scratch page may hold the test's pattern; the re-run must put
all of it right, the page's old contents included).

usage: station_walk.py <printbench-cli> <vmodule> <lost|noise|drop|refusal|stop|term|kill>[+PLAN]
       station_walk.py <printbench-cli> <vmodule> serial-<KIND>[+PLAN]
KIND: noise, checksum, identifier, stall, drop, lost, refusal, stop, term or kill
PLAN: reference or burn
"""

import hashlib
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from cli_driver import COM, Module, run

CLI = VMODULE = None
MODE = None
PLAN = None  # None, "reference" or "burn"
FINGER = 5
REFERENCE_PAGE = 9
BURN_INSTRUCTION = 0x1A
READ_INFO_INSTRUCTION = 0x16
MATCH_INSTRUCTION = 0x03

OLD_ADDRESS, NEW_ADDRESS = "FFFFFFFF", "12345678"
OLD_PASSWORD, NEW_PASSWORD = "5A3C9E71", "11223344"
OLD_PACKET, NEW_PACKET = 2, 3
SCRATCH = 15
KEPT = " ".join("%02X" % (i * 7 + 3) for i in range(32))
ID_PAGE, MODULE_ID = 14, "SN-0042"
EMPTY_PAGE = " ".join(["00"] * 32)
ID_ON_PAGE = " ".join(["%02X" % ord(c) for c in MODULE_ID] + ["00"] * (32 - len(MODULE_ID)))
PROVISION = ["--provision", "--set-packet-size", str(NEW_PACKET), "--set-password", NEW_PASSWORD,
             "--set-address", NEW_ADDRESS, "--module-id", MODULE_ID, "--id-page", str(ID_PAGE)]
# Instructions that change the module's settings: write register, set password, set address.
PROVISIONING_INSTRUCTIONS = {0x0E, 0x12, 0x15}
REFUSAL_CODE = 0x18  # flash write failed: the module says it did not do it
NOISE = b"\x55\xAA\x00\xFF\x13\x37"
RUN_LIMIT = 90  # seconds a station test may take
# A lost answer to a capture on the serial line costs the library's whole capture answer time
# (160 s) before the test can go on: such a run gets that much longer.
LOST_CAPTURE_LIMIT = 200


def receive(sock, length):
    data = b""
    while len(data) < length:
        chunk = sock.recv(length - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def message(sock):
    head = receive(sock, 5)
    return head[0:1], receive(sock, struct.unpack("<I", head[1:])[0])


def send(sock, kind, payload):
    sock.sendall(kind + struct.pack("<I", len(payload)) + payload)


def answer_frame(address, code):
    body = bytes([0x07, 0x00, 0x03, code])
    checksum = sum(body) & 0xFFFF
    return b"\xEF\x01" + address + body + struct.pack(">H", checksum)


class Relay:
    """Listens where the library looks for a virtual USB module and passes every message on to
    the module's own socket; at the Nth command frame it makes the walk's fault."""

    def __init__(self, upstream, path, mode, at):
        self.upstream, self.mode, self.at = upstream, mode, at
        self.commands = []  # instruction byte of every command frame, in order
        self.stop_target = None  # the process a stop is sent to
        self.stopped_after = None  # how many commands had come when the stop was sent
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(4)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            # One host at a time, as the module serves it.
            self.connection(client)

    def connection(self, client):
        module = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        module.connect(self.upstream)
        pending = None  # the fault waiting for the answer of the faulted command
        refused_address = None
        try:
            while True:
                kind, payload = message(client)
                if (kind == b"W" and len(payload) > 9 and payload[:2] == b"\xEF\x01"
                        and payload[6] == 0x01):
                    self.commands.append(payload[9])
                    if len(self.commands) == self.at:
                        if self.mode in STOP_SIGNALS:
                            self.stopped_after = len(self.commands)
                            os.kill(self.stop_target, STOP_SIGNALS[self.mode])
                        elif self.mode == "refusal":
                            refused_address = payload[2:6]
                            send(client, b"w", b"\x00")
                            continue
                        else:
                            pending = self.mode
                if kind == b"R" and refused_address is not None:
                    send(client, b"r", b"\x00" + answer_frame(refused_address, REFUSAL_CODE))
                    refused_address = None
                    continue
                send(module, kind, payload)
                reply_kind, reply = message(module)
                if kind == b"R" and pending:
                    fault, pending = pending, None
                    if fault == "drop":
                        return  # the module has done it; the host never hears
                    if fault == "lost":
                        reply = b"\x01"
                    elif fault == "noise":
                        wanted = struct.unpack("<I", payload)[0]
                        reply = reply[:1] + (NOISE + reply[1:])[:wanted]
                send(client, reply_kind, reply)
        except (ConnectionError, OSError):
            pass
        finally:
            client.close()
            module.close()

    def close(self):
        self.listener.close()


SERIAL_LINK = ["--com", str(COM), "--baud", "57600"]
SERIAL_FAULTS = {"noise": "noise", "checksum": "checksum", "drop": "drop",
                 "identifier": "identifier", "stall": "stall 1", "lost": "lost",
                 "refusal": "fail %d" % REFUSAL_CODE, "stop": "hold", "term": "hold",
                 "kill": "hold"}
# The signal a stop sends: Ctrl+C, a service manager's SIGTERM, or a kill the program cannot see.
STOP_SIGNALS = {"stop": signal.SIGINT, "term": signal.SIGTERM, "kill": signal.SIGKILL}


def traced_commands(trace):
    """Instruction bytes of the command frames a trace shows sent (frame lines only: a bulk
    transfer's line has a word after the link)."""
    out = []
    if os.path.exists(trace):
        with open(trace) as f:
            for line in f:
                words = line.split()
                if len(words) > 12 and words[1] == ">" and len(words[3]) == 2 and words[9] == "01":
                    out.append(int(words[12], 16))
    return out


class Walk(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cli-walk-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.plan_args = []
        self.firmware = None  # the module's firmware hash after the plan's burn
        if PLAN:
            self.plan_args = ["--plan", self.write_plan()]

    def write_plan(self):
        plan = {"product": "walk"}
        if PLAN == "reference":
            # The template of the finger the station test will find on the sensor.
            module = Module(VMODULE, serial=False)
            try:
                env = dict(module.env(), XDG_CACHE_HOME=self.dir)
                module.ctl("place %d" % FINGER)
                for args in (["enroll", "--page", str(REFERENCE_PAGE), "--timeout", "5"],
                             ["upload-template", "--buffer", "1", "--page",
                              str(REFERENCE_PAGE), "--out", os.path.join(self.dir, "golden.dat")]):
                    result = run(CLI, ["--json"] + args, env=env)
                    self.assertEqual(result.code, 0, result)
            finally:
                module.close()
            plan["reference_match"] = {"template_file": "golden.dat", "min_score": 50}
        else:
            # No data block starts like a command frame (EF 01), so the relay counts none.
            image = bytes(b % 0xEF for b in os.urandom(3000))
            with open(os.path.join(self.dir, "fw.bin"), "wb") as f:
                f.write(image)
            plan["burn"] = {"file": "fw.bin", "sha256": hashlib.sha256(image).hexdigest()}
        path = os.path.join(self.dir, "plan.json")
        with open(path, "w") as f:
            json.dump(plan, f)
        return path

    def fresh_module(self):
        module = Module(VMODULE, serial=MODE.startswith("serial-"))
        self.addCleanup(module.close)
        env = module.env()
        env["XDG_CACHE_HOME"] = self.dir
        result = run(CLI, ["notepad-write", "--page", str(SCRATCH), "--hex", KEPT], env=env)
        self.assertEqual(result.code, 0, result)
        module.ctl("place %d" % FINGER)
        return module, env

    def station(self, env, link=(), timeout=RUN_LIMIT):
        return run(CLI, ["--json", "test", "--timeout", "2"] + list(link) + PROVISION +
                   self.plan_args, env=env, timeout=timeout)

    def module_state(self, module, env):
        """(address, password, packet code, scratch page, id page) as the module has them."""
        status = module.status()
        address = status["address"]
        packet = {"32": 0, "64": 1, "128": 2, "256": 3}[status["packet"]]
        for password in (OLD_PASSWORD, NEW_PASSWORD):
            pages = [run(CLI, ["--json", "notepad-read", "--page", str(number), "--address",
                               address, "--password", password], env=env)
                     for number in (SCRATCH, ID_PAGE)]
            if all(page.code == 0 for page in pages):
                return (address, password, packet) + tuple(page.json()["hex"] for page in pages)
        self.fail("the module accepts neither password: %r" % page)

    def count_commands(self):
        if MODE.startswith("serial-"):
            return self.count_serial_commands()
        module, env = self.fresh_module()
        path = os.path.join(self.dir, "relay.sock")
        relay = Relay(module.usb, path, "count", 0)
        self.addCleanup(relay.close)
        env = dict(env, VANTOR_VIRTUAL_USB=path)
        result = self.station(env)
        self.assertEqual(result.code, 0, result)
        self.assertTrue(PROVISIONING_INSTRUCTIONS <= set(relay.commands), relay.commands)
        self.order = list(relay.commands)
        if PLAN == "burn":
            self.firmware = module.status()["firmware"]
        return len(relay.commands)

    def count_serial_commands(self):
        module, env = self.fresh_module()
        before = int(module.status()["commands"])
        trace = os.path.join(self.dir, "trace-count")
        result = run(CLI, ["--json", "--trace", trace, "test", "--timeout", "2"] + SERIAL_LINK +
                     PROVISION + self.plan_args, env=env, timeout=RUN_LIMIT)
        self.assertEqual(result.code, 0, result)
        self.order = traced_commands(trace)
        if PLAN == "burn":
            self.firmware = module.status()["firmware"]
        return int(module.status()["commands"]) - before

    def serial_run(self, at):
        """The run with the fault armed at its at-th command: (module, env, proc, out, err,
        commands sent, how many had been sent when the stop came or None)."""
        module, env = self.fresh_module()
        trace = os.path.join(self.dir, "trace-%d" % at)
        fault = SERIAL_FAULTS[MODE.split("-", 1)[1]]
        module.ctl("arm %d %s" % (at, fault))
        proc = subprocess.Popen([CLI, "--json", "--trace", trace, "test", "--timeout", "2"] +
                                SERIAL_LINK + PROVISION + self.plan_args, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stopped_after = None
        if fault == "hold":
            deadline = time.monotonic() + 30
            while proc.poll() is None and time.monotonic() < deadline:
                if module.status()["held"] != "none":
                    stopped_after = len(traced_commands(trace))
                    proc.send_signal(STOP_SIGNALS[MODE.split("-", 1)[1]])
                    if MODE.endswith("kill"):
                        proc.wait()  # the command goes on after its host is gone
                    module.ctl("release")
                    break
                time.sleep(0.01)
        out, err = proc.communicate(timeout=LOST_CAPTURE_LIMIT if fault == "lost" else RUN_LIMIT)
        return module, env, proc, out, err, traced_commands(trace), stopped_after

    def check_run(self, at):
        if MODE.startswith("serial-"):
            module, env, proc, out, err, commands, stopped_after = self.serial_run(at)
        else:
            module, env, proc, out, err, commands, stopped_after = self.usb_run(at)
        try:
            self.check_outcome(at, module, env, proc, out, err, commands, stopped_after)
        finally:
            module.close()  # one module at a time, not one per command until the end

    def usb_run(self, at):
        module, env = self.fresh_module()
        path = os.path.join(self.dir, "relay-%d.sock" % at)
        relay = Relay(module.usb, path, MODE, at)
        self.addCleanup(relay.close)
        relayed = dict(env, VANTOR_VIRTUAL_USB=path)
        proc = subprocess.Popen([CLI, "--json", "test", "--timeout", "2"] + PROVISION +
                                self.plan_args, env=relayed, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        relay.stop_target = proc.pid
        out, err = proc.communicate(timeout=RUN_LIMIT)
        return module, env, proc, out, err, relay.commands, relay.stopped_after

    def check_outcome(self, at, module, env, proc, out, err, commands, stopped_after):
        where = "%s at command %d: exit %d, %s %s" % (MODE, at, proc.returncode, out, err)
        address, password, packet, page, id_page = self.module_state(module, env)
        if MODE.endswith("kill") and stopped_after is not None:
            # Killed: nothing reported, so each change may be made or not, and the scratch page
            # may hold the pattern; the re-run below must put everything right.
            self.assertEqual(proc.returncode, -signal.SIGKILL, where)
            self.outcomes["killed"] = self.outcomes.get("killed", 0) + 1
            for now, choices in [(packet, (OLD_PACKET, NEW_PACKET)),
                                 (password, (OLD_PASSWORD, NEW_PASSWORD)),
                                 (address, (OLD_ADDRESS, NEW_ADDRESS)),
                                 (id_page, (EMPTY_PAGE, ID_ON_PAGE)),
                                 (page, (KEPT, self.pattern()))]:
                self.assertIn(now, choices, where)
            self.check_rerun(module, env, where)
            return
        reply = json.loads(out)
        steps = {s["step"]: s for s in reply["steps"]}
        self.count_outcome(reply, steps)

        self.assertIn(proc.returncode, (0, 6, 7, 130), where)
        if MODE.split("-")[-1] in ("stop", "term", "kill"):
            if stopped_after is not None:
                self.assertEqual(proc.returncode, 130, where)
                self.assertEqual(reply["verdict"], "STOPPED", where)
                later = commands[stopped_after:]
                self.assertFalse(PROVISIONING_INSTRUCTIONS & set(later),
                                 "provisioning after the stop: %s" % where)
        else:
            self.assertNotEqual(proc.returncode, 130, where)
        if reply["verdict"] == "PASS":
            self.assertEqual({s["result"] for s in reply["steps"]}, {"PASS"}, where)
        # Each change is where the run says it is.
        for step, new, old, now in [("set packet size", NEW_PACKET, OLD_PACKET, packet),
                                    ("set password", NEW_PASSWORD, OLD_PASSWORD, password),
                                    ("set address", NEW_ADDRESS, OLD_ADDRESS, address),
                                    ("write module id", ID_ON_PAGE, EMPTY_PAGE, id_page)]:
            state = steps.get(step, {}).get("state")
            if state == "done":
                self.assertEqual(now, new, "%s reported done: %s" % (step, where))
            elif state != "unknown":
                self.assertEqual(now, old, "%s reported %s: %s" % (step, state, where))
        if PLAN == "burn":
            self.check_burn(steps.get("burn", {}), module.status(), where)
        if PLAN == "reference":
            self.check_reference(steps, where)
        if steps["notepad"].get("state") != "unknown":
            self.assertEqual(page, KEPT, "the scratch page: %s" % where)
        else:
            self.assertIn(KEPT, steps["notepad"]["detail"], where)
        self.check_rerun(module, env, where)

    def pattern(self):
        """The scratch page as the test's pattern leaves it: every byte of KEPT inverted."""
        return " ".join("%02X" % (~int(b, 16) & 0xFF) for b in KEPT.split())

    def count_outcome(self, reply, steps):
        states = {s.get("state") for s in steps.values()}
        outcome = ("unknown" if "unknown" in states else
                   {"PASS": "done", "STOPPED": "stopped"}.get(reply["verdict"], "failed"))
        self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1

    def check_rerun(self, module, env, where):
        # The same command again, without the fault, finishes the work.
        again = self.station(env, SERIAL_LINK if MODE.startswith("serial-") else [])
        self.assertEqual(again.code, 0, "re-run after %s: %r" % (where, again))
        self.assertEqual(self.module_state(module, env),
                         (NEW_ADDRESS, NEW_PASSWORD, NEW_PACKET, KEPT, ID_ON_PAGE), where)
        self.assertEqual(json.loads(again.out)["module_id"], MODULE_ID, where)
        if PLAN == "burn":
            self.assertEqual(module.status()["firmware"], self.firmware, "re-run: %s" % where)

    def check_burn(self, burn, status, where):
        burned = int(status["burns"]) > 0
        state = burn.get("state")
        if state == "done":
            self.assertEqual(status["firmware"], self.firmware, "burn reported done: " + where)
        elif state == "not done" or state is None:
            # Not done, or not reached (a stop or a failure before it): the old firmware.
            self.assertFalse(burned, "burn reported %s: %s" % (state, where))
        else:
            self.assertEqual(state, "unknown", where)
            self.assertIn("run the same command again", burn["detail"], where)

    def check_reference(self, steps, where):
        match = steps.get("reference match")
        self.assertIsNotNone(match, where)
        # One fault of the link is survived: the same finger still matches its template.
        if MODE.split("-")[-1] in ("lost", "noise", "checksum", "drop"):
            self.assertIn(match["result"], ("PASS", "SKIP"), where)
            if match["result"] == "SKIP":
                self.assertNotEqual(steps["capture"]["result"], "PASS", where)

    def check_plan_ran(self):
        # The plan's steps are among the commands walked: the match, or the burn.
        wanted = {"reference": MATCH_INSTRUCTION, "burn": BURN_INSTRUCTION}.get(PLAN)
        if wanted is not None:
            self.assertIn(wanted, self.order)

    def walked(self, total):
        """The commands a run puts the fault at."""
        if PLAN != "burn" or os.environ.get("WALK_EVERY") == "1":
            return range(1, total + 1)
        burn = self.order.index(BURN_INSTRUCTION) + 1
        info = self.order.index(READ_INFO_INSTRUCTION, burn) + 1
        return range(max(1, burn - 1), info + 1)

    def test_every_command(self):
        total = self.count_commands()
        self.assertGreater(total, 10)
        self.check_plan_ran()
        walked = self.walked(total)
        self.outcomes = {}
        mishandled = 0
        for at in walked:
            with self.subTest(at=at):
                mishandled += 1  # taken back when the run's checks pass
                self.check_run(at)
                mishandled -= 1
        # The walk's figures, for docs/reliability.md and scripts/fault-walk's table.
        sys.stderr.write("%s%s: %d runs of %d commands\n"
                         % (MODE, "+" + PLAN if PLAN else "", len(walked), total))
        link = MODE.rpartition("-")[0]
        sys.stdout.write("FIGURES station%s %s %d %d %d %s\n" % (
            "+" + PLAN if PLAN else "", link or "usb", total, len(walked), mishandled,
            " ".join(str(self.outcomes.get(o, 0))
                     for o in ("done", "failed", "stopped", "unknown", "killed"))))


if __name__ == "__main__":
    CLI, VMODULE = sys.argv[1], sys.argv[2]
    MODE, _, PLAN = sys.argv[3].partition("+")
    PLAN = PLAN or None
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(Walk))
    sys.exit(0 if result.wasSuccessful() else 1)
