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


class PathKinds(unittest.TestCase):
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

    # Each reader: (argv for a path, check of the outcome).
    def cli(self, *args):
        return [CLI, "--json"] + list(args)

    def readers(self):
        out = os.path.join(self.dir, "out")

        def refused_by_cli(outcome):
            self.assertEqual(outcome.code, 3, outcome)
            self.assertIn("not a regular file", outcome.out + outcome.err)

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
            "cli convert --in": (lambda p: self.cli("convert", "--in", p, "--out", out),
                                 refused_by_cli),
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


if __name__ == "__main__":
    CLI, VMODULE, PROBE = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
