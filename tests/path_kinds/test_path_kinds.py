"""Every reader of a user-named path, given paths that are not regular files.

Each reader runs as its own process under a time and a memory guard (guarded_run.py): a FIFO
without a writer must not block it, /dev/zero must not fill its memory, a folder must not be
taken for a file. Each must refuse the path with its own error and end.

usage: test_path_kinds.py <printbench-cli> <vmodule> <path_probe>
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from cli_driver import Module  # noqa: E402
from guarded_run import run_guarded  # noqa: E402

CLI = VMODULE = PROBE = None


def make_kinds(folder):
    """Paths of every kind that is not a regular file, by name."""
    fifo = os.path.join(folder, "fifo")
    os.mkfifo(fifo)
    sub = os.path.join(folder, "folder")
    os.mkdir(sub)
    kinds = {"fifo": fifo, "folder": sub, "dev-zero": "/dev/zero"}
    for name, target in list(kinds.items()):
        link = os.path.join(folder, "link-to-" + name)
        os.symlink(target, link)
        kinds["link to " + name] = link
    return kinds


class ModuleFixture(unittest.TestCase):
    """One virtual module for the class; a private folder with every path kind per test."""

    @classmethod
    def setUpClass(cls):
        cls.module = Module(VMODULE, serial=False, usb=True)
        cls.env = cls.module.env()

    @classmethod
    def tearDownClass(cls):
        cls.module.close()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kinds-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.kinds = make_kinds(self.dir)

    def cli(self, *args):
        return [CLI, "--json"] + list(args)


class PathKinds(ModuleFixture):
    # Each reader: (argv for a path, check of the outcome).
    def readers(self):
        out = os.path.join(self.dir, "out")

        def refused_by_cli(outcome):
            self.assertEqual(outcome.code, 3, outcome)
            self.assertIn("not a regular file", outcome.out + outcome.err)

        def refused_trace(outcome):
            self.assertEqual(outcome.code, 3, outcome)
            self.assertIn("the trace file", outcome.out + outcome.err)

        def result_code(expected):
            def check(outcome):
                self.assertEqual(outcome.code, 0, outcome)
                self.assertEqual(outcome.out.strip(), str(expected), outcome)
            return check

        def vmodule_refuses(exit_code, text):
            def check(outcome):
                self.assertEqual(outcome.code, exit_code, outcome)
                self.assertNotIn("ready", outcome.out)
                self.assertIn(text, outcome.err, outcome)
            return check

        def image_folder(path):
            # The sensor image folder holds the path as its one image.
            folder = os.path.join(self.dir, "images-%d" % len(os.listdir(self.dir)))
            os.mkdir(folder)
            os.symlink(path, os.path.join(folder, "001.bmp"))
            return folder

        def vmodule(*args):
            sock = os.path.join(self.dir, "vm-%d.sock" % len(os.listdir(self.dir)))
            return [VMODULE, "--usb", sock] + list(args)

        return {
            "cli download-template --in": (
                lambda p: self.cli("download-template", "--buffer", "1", "--in", p, "--usb", "0"),
                refused_by_cli),
            "cli load-library --in": (
                lambda p: self.cli("load-library", "--in", p, "--usb", "0"), refused_by_cli),
            "cli --trace": (lambda p: self.cli("--trace", p, "count", "--usb", "0"),
                            refused_trace),
            "cli convert --in": (lambda p: self.cli("convert", "--in", p, "--out", out),
                                 refused_by_cli),
            "cli trace FILE": (lambda p: self.cli("trace", p), refused_by_cli),
            "cli burn --in": (lambda p: self.cli("burn", "--in", p, "--yes", "--usb", "0"),
                              refused_by_cli),
            "PSDownCharFromFile": (lambda p: [PROBE, "downchar-file", p], result_code(-7)),
            "PSGetImgDataFromBMP": (lambda p: [PROBE, "bmp", p], result_code(-7)),
            # The trace is refused and the command itself goes on.
            "VANTOR_TRACE": (lambda p: [PROBE, "trace", p], result_code(0)),
            "vmodule --state": (lambda p: vmodule("--state", p),
                                vmodule_refuses(3, "not a regular file")),
            "vmodule --images": (lambda p: vmodule("--images", image_folder(p)),
                                 vmodule_refuses(4, "001.bmp")),
        }

    def test_every_reader_refuses_every_kind(self):
        for reader, (argv_of, check) in self.readers().items():
            for kind, path in self.kinds.items():
                with self.subTest(reader=reader, kind=kind):
                    outcome = run_guarded(argv_of(path), env=self.env)
                    self.assertIsNone(outcome.guard, outcome)
                    check(outcome)
        # Nothing was written into the folder or next to the FIFO by a refused reader.
        self.assertEqual(os.listdir(self.kinds["folder"]), [])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))


class LinkWrites(ModuleFixture):
    """The one rule for writing through symbolic links: a file written whole replaces a link at
    its path and never writes the file the link points to; an appended file is never written
    through a link."""

    VICTIM = b"another file of this user, kept as it is"

    def plant(self, name):
        victim = os.path.join(self.dir, name + ".victim")
        with open(victim, "wb") as f:
            f.write(self.VICTIM)
        link = os.path.join(self.dir, name)
        os.symlink(victim, link)
        return link, victim

    def assert_untouched(self, victim, what):
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), self.VICTIM, what)

    def test_whole_file_writers_replace_the_link(self):
        self.module.ctl("place 4")
        self.addCleanup(self.module.ctl, "lift")
        enrolled = run_guarded(self.cli("enroll", "--page", "0", "--presses", "6", "--usb", "0"),
                               env=self.env)
        self.assertEqual(enrolled.code, 0, enrolled)
        writers = {
            "PSImgData2BMP": lambda p: [PROBE, "bmp-write", p],
            "PSUpChar2File": lambda p: [PROBE, "upchar-file", p],
            "cli capture --out": lambda p: self.cli("capture", "--out", p, "--usb", "0"),
            "cli upload-template --out": lambda p: self.cli(
                "upload-template", "--buffer", "1", "--page", "0", "--out", p, "--usb", "0"),
            "cli save-library --out": lambda p: self.cli("save-library", "--out", p, "--usb",
                                                         "0"),
        }
        for name, argv_of in writers.items():
            with self.subTest(writer=name):
                link, victim = self.plant(name.replace(" ", "_"))
                outcome = run_guarded(argv_of(link), env=self.env)
                self.assertIsNone(outcome.guard, outcome)
                self.assertEqual(outcome.code, 0, outcome)
                self.assertNotIn('"ok":false', outcome.out.replace(" ", ""), outcome)
                self.assert_untouched(victim, name)
                self.assertFalse(os.path.islink(link), name)
                self.assertGreater(os.path.getsize(link), 0, name)

    def test_vmodule_state_replaces_the_link(self):
        victim = os.path.join(self.dir, "state.victim")
        first = Module(VMODULE, "--state", victim, serial=False, usb=True)
        first.close()
        with open(victim, "rb") as f:
            saved = f.read()
        link = os.path.join(self.dir, "state")
        os.symlink(victim, link)
        second = Module(VMODULE, "--state", link, serial=False, usb=True)
        try:
            outcome = run_guarded([CLI, "--json", "notepad-write", "--page", "1", "--hex", "01 02",
                                   "--usb", "0"], env=second.env())
            self.assertEqual(outcome.code, 0, outcome)
        finally:
            second.close()
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), saved)
        self.assertFalse(os.path.islink(link))

    def test_appended_trace_is_never_written_through_a_link(self):
        link, victim = self.plant("trace")
        outcome = run_guarded([PROBE, "trace", link], env=self.env)
        self.assertEqual((outcome.guard, outcome.code, outcome.out.strip()), (None, 0, "0"),
                         outcome)
        self.assert_untouched(victim, "trace")
        self.assertTrue(os.path.islink(link))



if __name__ == "__main__":
    CLI, VMODULE, PROBE = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
