"""Numbers that printbench-cli writes under a decimal-comma locale (de_DE.UTF-8): the JSON on
standard output, the report folder's summary.json and scores.csv, and the human lines, all with
a '.' before the decimals, as under C. The locale is the system's when it is generated
(scripts/install-deps does that), else one compiled with localedef into a private folder
(LOCPATH), so that the test always runs under a real decimal-comma locale.

usage: test_locale.py <printbench-cli> <vmodule> <make_sample_folder>
"""

import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from cli_driver import Module, run

CLI = VMODULE = MAKER = None
LOCALE = "de_DE.UTF-8"
DECIMAL_COMMA = re.compile(r"\d,\d")


def decimal_comma_environment(folder):
    """Environment entries that select the locale, compiling it when the system lacks it."""
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "de_DE.utf8" in names:
        return {"LC_ALL": LOCALE}
    path = os.path.join(folder, "locales")
    os.makedirs(path, exist_ok=True)
    subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(path, LOCALE)],
                   check=True, capture_output=True)
    return {"LC_ALL": LOCALE, "LOCPATH": path}


class DecimalCommaTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="cli-locale-", dir="/tmp")
        cls.module = Module(VMODULE, serial=False)
        cls.env = cls.module.env()
        cls.env["XDG_CACHE_HOME"] = cls.dir
        cls.env.update(decimal_comma_environment(cls.dir))

    @classmethod
    def tearDownClass(cls):
        cls.module.close()
        shutil.rmtree(cls.dir, True)

    def test_the_locale_writes_a_decimal_comma(self):
        # Without this the other cases would pass for the wrong reason.
        probe = subprocess.run(["/usr/bin/python3", "-c",
                                "import locale; locale.setlocale(locale.LC_ALL, '');"
                                "print(locale.format_string('%.2f', 0.5))"],
                               env=self.env, capture_output=True, text=True)
        self.assertEqual(probe.stdout.strip(), "0,50", probe)

    def test_station_test_numbers(self):
        self.module.ctl("place 4")
        try:
            result = run(CLI, ["--json", "test", "--timeout", "2"], env=self.env)
            text = run(CLI, ["test", "--timeout", "2"], env=self.env)
        finally:
            self.module.ctl("lift")
        self.assertEqual(result.code, 0, result)
        reply = json.loads(result.out)
        self.assertIsInstance(reply["image_mean"], float)
        self.assertIsInstance(reply["blank_row_share"], float)
        self.assertEqual(text.code, 0, text)
        self.assertRegex(text.out, r"mean \d+\.\d, spread \d+\.\d")
        self.assertNotRegex(text.out, DECIMAL_COMMA)

    def test_evaluation_report(self):
        samples = os.path.join(self.dir, "samples")
        subprocess.run([MAKER, samples, "3", "2"], check=True)
        out = os.path.join(self.dir, "report")
        result = run(CLI, ["--json", "evaluate", "--folder", samples, "--out", out],
                     env=self.env, timeout=120)
        self.assertEqual(result.code, 0, result)
        reply = json.loads(result.out)  # "0,00" would not parse
        self.assertIn("eer_percent", reply)
        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)  # "0,25" would not parse

        def floats(value):
            if isinstance(value, dict):
                return [x for v in value.values() for x in floats(v)]
            if isinstance(value, list):
                return [x for v in value for x in floats(v)]
            return [value] if isinstance(value, float) else []
        self.assertTrue(floats(summary), summary)
        with open(os.path.join(out, "scores.csv")) as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0][:4], ["kind", "first", "second", "score"])
        # A comma in a number would split it into one more column.
        self.assertTrue(all(len(row) == len(rows[0]) for row in rows), rows)
        for name in os.listdir(out):
            if name.endswith(".html"):
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    page = f.read()
                self.assertRegex(page, r"\d\.\d{3} %", name)
                self.assertNotRegex(page, r"\d,\d+ ?(%|ms|s)\b", name)
        self.assertNotRegex(run(CLI, ["evaluate", "--folder", samples], env=self.env,
                                timeout=120).out, DECIMAL_COMMA)


if __name__ == "__main__":
    CLI, VMODULE, MAKER = sys.argv[1:4]
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(DecimalCommaTests))
    sys.exit(0 if result.wasSuccessful() else 1)
