"""The fault armed for the Nth command frame (`arm`), the held command (`hold`, `release`) and
the state digest (`state`) of vmodule, through the independent host.

Usage: test_vmodule_arm.py PATH_TO_VMODULE [unittest arguments, e.g. a class name]
"""

import os
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
import test_vmodule  # noqa: E402
from test_vmodule import ModuleCase, page_params  # noqa: E402
from vhost import CMD, PACKED_SIZE  # noqa: E402

SILENCE = 0.4  # how long a host listens before it decides that no answer comes
HOLD_WAIT = 5.0


def fields(reply):
    out = {}
    for word in reply.split()[1:]:
        key, _, value = word.partition("=")
        out[key] = value
    return out


class ArmTests(ModuleCase):
    links = {"serial": True, "usb": True}

    def state(self):
        return fields(self.module.ctl("state"))

    def wait_held(self):
        deadline = time.monotonic() + HOLD_WAIT
        while time.monotonic() < deadline:
            held = self.module.status()["held"]
            if held != "none":
                return held
            time.sleep(0.01)
        self.fail("no command was held")

    def fill_buffer(self, host, finger=1):
        """Buffers 1 and 2 from one finger, merged: ready to store."""
        self.module.ctl("place %d 1" % finger)
        for buffer_id in (1, 2):
            self.assertEqual(host.command(0x01)[0], 0)
            self.assertEqual(host.command(0x02, bytes([buffer_id]))[0], 0)
        self.assertEqual(host.command(0x05)[0], 0)

    def test_only_the_nth_command_is_hit(self):
        with self.serial() as host:
            before = int(self.module.status()["commands"])
            self.module.ctl("arm 3 fail 5")
            self.assertEqual(self.module.status()["armed"], "3")
            codes = [host.command(0x1D)[0] for _ in range(4)]
            self.assertEqual(codes, [0, 0, 5, 0])
            status = self.module.status()
            self.assertEqual((status["armed"], int(status["commands"]) - before), ("none", 4))
            self.module.ctl("arm 2 fail 5")
            self.module.ctl("disarm")
            self.assertEqual([host.command(0x1D)[0] for _ in range(3)], [0, 0, 0])

    def test_answer_faults_hit_the_nth_answer(self):
        # Each damaged answer is lost to the host; the answers around it are whole.
        for fault in ("checksum", "identifier", "drop"):
            with self.subTest(fault=fault):
                with self.serial() as host:
                    self.module.ctl("arm 2 " + fault)
                    self.assertEqual(host.command(0x1D)[0], 0)
                    self.assertIsNone(host.command(0x1D, timeout=SILENCE))
                with self.serial() as host:
                    self.assertEqual(host.command(0x1D)[0], 0)
        with self.usb() as usb:
            self.module.ctl("arm 1 noise")
            usb.send_command(0x1D)
            status, block = usb.read(64)
            self.assertEqual(status, 0)
            self.assertNotEqual(block[:2], b"\xEF\x01")

    def test_a_lost_answer_still_carries_the_command_out(self):
        for link in ("serial", "usb"):
            with self.subTest(link=link):
                with getattr(self, link)() as host:
                    self.fill_buffer(host)
                    before = self.state()
                    self.module.ctl("arm 1 lost")
                    if link == "serial":
                        self.assertIsNone(host.command(0x06, page_params(1, 4), timeout=SILENCE))
                    else:
                        self.assertEqual(usb_status(host, 0x06, page_params(1, 4)), 1,
                                         "no answer to read, not the answer before it")
                    after = self.state()
                    self.assertEqual((before["pages"], after["pages"]), ("0", "1"))
                    self.assertEqual(after["occupied"], "4")
                    self.assertEqual(host.command(0x0C, b"\x00\x04\x00\x01")[0], 0)

    def test_a_lost_upload_sends_no_stream(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.assertEqual(host.command(0x01)[0], 0)
            self.module.ctl("arm 1 lost")
            answer, data, _ = host.upload(0x0A, timeout=SILENCE)
            self.assertIsNone(answer)
            self.assertEqual(len(host.upload(0x0A)[1]), PACKED_SIZE)

    def test_stall_armed_for_an_upload(self):
        self.module.ctl("place 1")
        with self.serial() as host:
            self.module.ctl("arm 2 stall 3")
            self.assertEqual(host.command(0x01)[0], 0)
            answer, data, sizes = host.upload(0x0A, timeout=1.0)
            self.assertEqual((answer[0], data, sizes), (0, None, [128, 128, 128]))
            self.assertEqual(len(host.upload(0x0A)[1]), PACKED_SIZE, "the stall acts once")

    def test_a_held_command_waits_for_release(self):
        with self.serial() as host:
            self.fill_buffer(host)
            self.module.ctl("arm 1 hold")
            host.send(CMD, b"\x06" + page_params(1, 2))
            self.assertEqual(self.wait_held(), "06")
            self.assertIsNone(host.receive(SILENCE), "no answer while held")
            self.assertEqual(self.state()["pages"], "0", "not carried out while held")
            self.assertEqual(self.module.ctl("release"), "ok released")
            self.assertEqual(host.receive(3.0)[1][:1], b"\x00")
            self.assertEqual((self.state()["occupied"], self.module.status()["held"]),
                             ("2", "none"))
        self.assertTrue(self.module.ctl_command("release").startswith("error"))

    def test_a_held_usb_read_is_answered_on_release(self):
        with self.usb() as usb:
            self.fill_buffer(usb)
            self.module.ctl("arm 1 hold")
            self.assertEqual(usb.send_command(0x06, page_params(1, 3)), 0)
            result = []
            reader = threading.Thread(target=lambda: result.append(usb.read(64)))
            reader.start()
            self.wait_held()
            reader.join(SILENCE)
            self.assertTrue(reader.is_alive(), "the read waits for the held command")
            self.module.ctl("release")
            reader.join(5.0)
            self.assertEqual(result[0][0], 0)
            self.assertEqual(result[0][1][9], 0, "store answered 0")
            self.assertEqual(self.state()["occupied"], "3")

    def test_a_held_command_is_carried_out_after_its_host_has_gone(self):
        for link in ("serial", "usb"):
            with self.subTest(link=link):
                with getattr(self, link)() as host:
                    self.fill_buffer(host)
                    self.module.ctl("arm 1 hold")
                    if link == "serial":
                        host.send(CMD, b"\x06" + page_params(1, 5))
                    else:
                        host.send_command(0x06, page_params(1, 5))
                    self.wait_held()
                self.module.ctl("release")
                deadline = time.monotonic() + 3.0
                while self.state()["pages"] == "0" and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual(self.state()["occupied"], "5")
                with getattr(self, link)() as host:
                    self.assertEqual(host.command(0x0D)[0], 0)

    def test_state_follows_what_the_module_keeps(self):
        with self.serial() as host:
            empty = self.state()
            self.assertEqual((empty["pages"], empty["occupied"], empty["firmware"]),
                             ("0", "none", "0" * 16))
            self.fill_buffer(host)
            for page in (0, 1, 2, 7):
                self.assertEqual(host.command(0x06, page_params(1, page))[0], 0)
            stored = self.state()
            self.assertEqual((stored["pages"], stored["occupied"]), ("4", "0-2,7"))
            self.assertNotEqual(stored["library"], empty["library"])
            self.assertNotEqual(stored["image"], empty["image"], "a capture fills the image")
            self.assertEqual(host.command(0x18, bytes([3]) + bytes(range(32)))[0], 0)
            noted = self.state()
            self.assertNotEqual(noted["notepad"], stored["notepad"])
            self.assertEqual(noted["library"], stored["library"])
            self.assertEqual(host.command(0x0E, b"\x05\x04")[0], 0)
            self.assertEqual(self.state()["registers"], "6/4/2")
            self.assertEqual(host.command(0x0D)[0], 0)
            self.assertEqual(self.state()["library"], empty["library"])

    def test_bad_arm_lines_are_refused(self):
        for line in ("arm", "arm 0 drop", "arm 1", "arm 1 smoke", "arm x drop", "arm 1 fail",
                     "arm 1 fail 256", "arm 1 stall", "arm 1 lost 2", "disarm now", "state 1"):
            with self.subTest(line=line):
                self.assertTrue(self.module.ctl_command(line).startswith("error"))
        self.assertEqual(self.module.status()["armed"], "none")


def usb_status(usb, instruction, params):
    """Sends a command over USB; the status of the read of its answer (1: nothing to read)."""
    assert usb.send_command(instruction, params) == 0
    return usb.read(64)[0]


if __name__ == "__main__":
    test_vmodule.VMODULE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
