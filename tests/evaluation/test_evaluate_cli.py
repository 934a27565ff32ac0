"""printbench-cli evaluate as a user runs it: a real process against a real vmodule process over
its virtual USB socket, on a folder of the module's own presses.

The plots come from the printbench-plots program beside the command line; the report without
it (absent, failing, writing nothing usable) is tested with a copy of the command line in a folder
of its own.

usage: test_evaluate_cli.py <printbench-cli> <vmodule> <make_sample_folder> <tests/cli folder>
"""

import csv
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

CLI = VMODULE = MAKER = PLOTS = None


class EvaluateTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.module = cli_driver.Module(VMODULE, serial=False)
        cls.env = cls.module.env()

    @classmethod
    def tearDownClass(cls):
        cls.module.close()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eval-cli-", dir="/tmp")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.dir]))
        # 4 fingers x 3 samples; 000011 is not an image, 000022 is missing.
        self.samples = os.path.join(self.dir, "samples")
        subprocess.run([MAKER, self.samples, "4", "3"], check=True)
        with open(os.path.join(self.samples, "000011.bmp"), "w") as f:
            f.write("not an image")
        os.remove(os.path.join(self.samples, "000022.bmp"))

    def cli(self, *args, env=None):
        return cli_driver.run(CLI, list(args), env=env if env is not None else self.env)

    def stored_pages(self):
        result = self.cli("--json", "list", "--usb", "0")
        self.assertEqual(result.code, 0, result)
        return result.json()["pages"]

    def test_report_of_a_folder(self):
        out = os.path.join(self.dir, "report")
        result = self.cli("--json", "evaluate", "--usb", "0", "--folder", self.samples,
                          "--out", out)
        self.assertEqual(result.code, 0, result)
        reply = result.json()
        # 11 images; 000011 is no image: a failure to acquire, not of the module. Genuine:
        # 3 + 1 (finger 1: samples 0 and 2) + 1 + 3; impostor: 4 * 3 / 2.
        self.assertEqual((reply["images"], reply["missing"], reply["failed_to_acquire"],
                          reply["failed_to_enrol"]), (11, 1, 1, 0))
        self.assertEqual((reply["genuine_comparisons"], reply["impostor_comparisons"]), (8, 6))
        self.assertIn("comparisons 14/14", result.err)
        self.assertIn("images 11/11", result.err)

        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)
        self.assertEqual(summary["failed_to_acquire"], ["000011"])
        self.assertEqual(summary["failed_to_enrol"], [])
        self.assertEqual([s["name"] for s in summary["failed_samples"]], ["000011"])
        self.assertIn("BMP", summary["failed_samples"][0]["reason"])
        self.assertEqual(summary["missing"], ["000022"])
        self.assertEqual(summary["end"], "finished")
        # What was tested: the module, the versions, the dates, the options.
        self.assertEqual(summary["module"]["link"], "socket")
        self.assertIn("capacity", summary["module"])
        self.assertTrue(summary["program_version"].startswith("printbench-cli "))
        self.assertRegex(summary["started"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual(summary["options"]["--folder"], self.samples)
        # 6 impostor comparisons cannot resolve FMR100 (300) or FMR1000 (3000).
        self.assertTrue(any(w.startswith("FMR100 is not resolvable") for w in summary["warnings"]))
        with open(os.path.join(out, "scores.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(len(rows), 14)
        self.assertEqual({r["kind"] for r in rows}, {"genuine", "impostor"})
        self.assertNotIn("000011", {r["first"] for r in rows} | {r["second"] for r in rows})
        self.check_rates(os.path.join(out, "scores.csv"), summary, reply)
        with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
            html = f.read()
        self.assertIn("Matching evaluation", html)
        for name in self.plot_files():
            self.assertIn('src="%s"' % name, html)
            self.check_image(os.path.join(out, name))

    def check_rates(self, scores, summary, reply):
        """Both score sets of summary.json and the --json reply against rates_from_scores.py."""
        for fused, prefix in ((True, ""), (False, "star_")):
            independent = rates_from_scores.rates(*rates_from_scores.read_scores(scores, fused))
            for key in ("eer", "fmr100", "fmr1000", "zero_fmr", "zero_fnmr"):
                self.assertAlmostEqual(summary[prefix + key], independent[key], places=6,
                                       msg=prefix + key)
                self.assertAlmostEqual(reply[prefix + key + "_percent"], 100 * independent[key],
                                       delta=0.005, msg=prefix + key)
            self.assertEqual(summary[prefix + "eer_threshold"], independent["eer_threshold"])

    def plot_files(self):
        return ["det.png", "roc.png", "histogram.png", "rates.png"]

    def check_image(self, path):
        from PIL import Image
        with Image.open(path) as image:
            image.load()
            self.assertEqual((image.format, image.size), ("PNG", (800, 560)), path)
            # A drawn chart, not an empty page: axes, curves and the legend in several colours.
            colours = image.convert("RGB").getcolors(maxcolors=1 << 20)
            self.assertGreater(len(colours), 20, path)

    def write_blank(self, path):
        from PIL import Image
        Image.new("L", (256, 288), 255).save(path)

    def test_failures_to_acquire_apart_from_failures_to_enrol(self):
        # 000012 a FIFO, 000031 a cut file: failures to acquire, left out. 000020 (a first
        # sample) and 000032 blank: the module refuses them, failures to enrol, whose
        # comparisons are rejections that score 0 in the fused EER.
        os.remove(os.path.join(self.samples, "000012.bmp"))
        os.mkfifo(os.path.join(self.samples, "000012.bmp"))
        with open(os.path.join(self.samples, "000030.bmp"), "rb") as f:
            head = f.read(4000)
        with open(os.path.join(self.samples, "000031.bmp"), "wb") as f:
            f.write(head)
        self.write_blank(os.path.join(self.samples, "000020.bmp"))
        self.write_blank(os.path.join(self.samples, "000032.bmp"))
        out = os.path.join(self.dir, "report")
        result = self.cli("--json", "evaluate", "--usb", "0", "--folder", self.samples,
                          "--out", out)
        self.assertEqual(result.code, 0, result)
        reply = result.json()
        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)
        self.assertEqual(sorted(summary["failed_to_acquire"]), ["000011", "000012", "000031"])
        self.assertEqual(sorted(summary["failed_to_enrol"]), ["000020", "000032"])
        reasons = {s["name"]: s["reason"] for s in summary["failed_samples"]}
        self.assertEqual(reasons["000012"], "not a regular file")
        self.assertIn("refused", reasons["000020"])
        # 11 samples tried, 3 not acquired; 2 of the 8 acquired refused.
        self.assertEqual((summary["failure_to_acquire_rate_errors"],
                          summary["failure_to_acquire_rate_trials"]), (3, 11))
        self.assertEqual((summary["failure_to_enrol_rate_errors"],
                          summary["failure_to_enrol_rate_trials"]), (2, 8))
        # Compared: finger 0: 000000-000002, finger 1: 000010, finger 2: 000020 000021 (000022
        # is missing), finger 3: 000030 000032. Genuine pairs 3 + 0 + 1 + 1, the last two
        # rejected; impostor 4 * 3 / 2 of the first samples, 000020's three rejected.
        self.assertEqual((summary["rej_enroll"], summary["rej_ngra"], summary["rej_nira"]),
                         (2, 2, 3))
        self.assertEqual((reply["genuine_comparisons"], reply["impostor_comparisons"]), (5, 6))
        self.assertEqual((summary["star_genuine_comparisons"],
                          summary["star_impostor_comparisons"]), (3, 3))
        self.assertGreater(summary["eer"], summary["star_eer"])
        self.check_rates(os.path.join(out, "scores.csv"), summary, reply)
        # Per finger, worst first, from the scores: fingers 2 and 3 have only rejected genuine
        # pairs (FNMR 1 at the pass threshold), finger 0 three that pass, finger 1 none.
        genuine = {}
        with open(os.path.join(out, "scores.csv"), newline="") as f:
            for row in csv.DictReader(f):
                if row["kind"] == "genuine":
                    score = 0 if row["rejected"] == "1" else int(row["score"])
                    genuine.setdefault(row["first"][:-1], []).append(score)
        fingers = summary["per_finger"]
        self.assertEqual([f["finger"] for f in fingers], ["00002", "00003", "00000"])
        self.assertEqual(reply["worst_finger"], "00002")
        for f in fingers:
            scores = genuine[f["finger"]]
            self.assertEqual(f["genuine_comparisons"], len(scores))
            self.assertAlmostEqual(f["mean_genuine_score"], sum(scores) / len(scores), places=3)
            self.assertEqual(f["lowest_genuine_score"], min(scores))
            self.assertAlmostEqual(f["fnmr_at_pass_threshold"],
                                   sum(s < 50 for s in scores) / len(scores), places=6)

    def test_report_whole_under_the_umask(self):
        out = os.path.join(self.dir, "report")
        env = dict(self.env)
        result = cli_driver.run("/bin/sh", ["-c", 'umask 027; exec "$0" "$@"', CLI, "evaluate",
                                            "--usb", "0", "--folder", self.samples, "--out", out],
                                env=env)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o750)
        for name in os.listdir(out):
            self.assertEqual(os.stat(os.path.join(out, name)).st_mode & 0o777, 0o640, name)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".report")], [])

    def report_state(self, out):
        """'absent', or the samples per finger of a whole report; fails on a mixed one."""
        if not os.path.exists(out):
            return "absent"
        names = set(os.listdir(out))
        self.assertTrue({"scores.csv", "summary.json", "report.html"} <= names, names)
        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)
        with open(os.path.join(out, "scores.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
            html = f.read()
        self.assertEqual(len(rows), summary["genuine_comparisons"] +
                         summary["impostor_comparisons"])
        self.assertIn(summary["started"], html)
        self.assertIn(summary["ended"], html)
        return summary["samples_per_finger"]

    def test_killed_while_writing_leaves_old_or_new_report(self):
        out = os.path.join(self.dir, "report")
        old = self.cli("evaluate", "--usb", "0", "--folder", self.samples, "--samples", "2",
                       "--out", out)
        self.assertEqual(old.code, 0, old)
        self.assertEqual(self.report_state(out), 2)
        seen = set()
        # Kill at steps through the end of the run, when the report is being written.
        for delay in [i * 0.006 for i in range(16)]:
            proc = cli_driver.start(CLI, ["evaluate", "--usb", "0", "--folder", self.samples,
                                          "--samples", "3", "--out", out], self.env)
            cli_driver.wait_for_line(proc.stderr, "comparisons 14/14")
            time.sleep(delay)
            proc.kill()
            proc.communicate(timeout=30)
            state = self.report_state(out)
            self.assertIn(state, (2, 3))
            seen.add(state)
            if state == 3:
                # Back to the old one for the next round.
                self.assertEqual(self.cli("evaluate", "--usb", "0", "--folder", self.samples,
                                          "--samples", "2", "--out", out).code, 0)
        # The next report removes what a killed one left beside the path.
        self.assertEqual(self.cli("evaluate", "--usb", "0", "--folder", self.samples,
                                  "--out", out).code, 0)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".report")], [])

    def test_template_length_by_sensor_type(self):
        module = cli_driver.Module(VMODULE, "--template-length", "1024", serial=False)
        self.addCleanup(module.close)
        out = os.path.join(self.dir, "report")
        result = cli_driver.run(CLI, ["--json", "evaluate", "--usb", "0", "--folder",
                                      self.samples, "--sensor-type", "type2", "--out", out],
                                env=module.env())
        self.assertEqual(result.code, 0, result)
        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)
        self.assertEqual(summary["module"]["template_length"], "1024")
        self.assertEqual(summary["options"]["--sensor-type"], "type2")

    def test_compare_runs(self):
        noisy = cli_driver.Module(VMODULE, "--image-noise", "25", serial=False)
        self.addCleanup(noisy.close)
        folder = os.path.join(self.dir, "ten")
        subprocess.run([MAKER, folder, "10", "3"], check=True)
        runs = []
        for name, env in (("clean", self.env), ("noisy", noisy.env())):
            out = os.path.join(self.dir, name)
            result = cli_driver.run(CLI, ["evaluate", "--usb", "0", "--folder", folder,
                                          "--out", out], env=env)
            self.assertEqual(result.code, 0, result)
            runs.append(out)
        out = os.path.join(self.dir, "compared")
        result = self.cli("--json", "evaluate", "compare", runs[0], runs[1], "--out", out,
                          env={k: v for k, v in self.env.items() if not k.startswith("VANTOR_")})
        self.assertEqual(result.code, 0, result)
        with open(os.path.join(out, "comparison.json")) as f:
            comparison = json.load(f)
        self.assertEqual([r["folder"] for r in comparison["runs"]], runs)
        # The figures read back from scores.csv are the reports' own.
        for run, folder in zip(comparison["runs"], runs):
            with open(os.path.join(folder, "summary.json")) as f:
                summary = json.load(f)
            for figure, key in (("EER", "eer"), ("EER*", "star_eer"), ("FMR100", "fmr100"),
                                ("ZeroFMR", "zero_fmr"), ("ZeroFNMR", "zero_fnmr")):
                self.assertAlmostEqual(run[figure]["value"], summary[key], places=6,
                                       msg=(folder, figure))
            self.assertEqual(run["EER"]["low"], summary["eer_interval"]["low"])
        # The noisy module refuses many images: its fused ZeroFMR is far above the clean one's,
        # beyond both intervals.
        zero_fmr = [d for d in comparison["differences"] if d["figure"] == "ZeroFMR"][0]
        self.assertEqual((zero_fmr["resolved"], zero_fmr["lower"]), (True, runs[0]))
        self.assertIn("ZeroFMR: run 1 is lower than run 2", result.json()["resolved"])
        # Where the reports have plots, the comparison has its DET plot too.
        if os.path.exists(os.path.join(runs[0], "det.png")):
            self.check_image(os.path.join(out, "det.png"))
        for args, text in ((["evaluate", "compare", runs[0]], "at least two"),
                           (["evaluate", "compare", runs[0], self.dir], "scores.csv"),
                           (["evaluate", "other"], "unexpected argument")):
            result = self.cli(*args)
            self.assertNotEqual(result.code, 0, args)
            self.assertIn(text, result.err, args)

    def test_report_without_working_plots(self):
        # A copy of the command line alone in a folder, so that the plots program beside it is
        # the one each case puts there (or none); PATH holds no other.
        alone = os.path.join(self.dir, "alone")
        os.mkdir(alone)
        shutil.copy2(CLI, alone)
        env = dict(self.env, PATH="/usr/bin:/bin",
                   LD_LIBRARY_PATH=os.path.dirname(library_of(CLI)))
        plots = os.path.join(alone, "printbench-plots")
        cases = [
            ("absent", None, "printbench-plots is not installed"),
            ("failing", "echo 'printbench-plots: cannot draw' >&2; exit 1",
             r"printbench-plots failed \(exit status 1\): printbench-plots: cannot draw"),
            ("killed", "kill -9 $$", r"printbench-plots failed \(signal 9\)"),
            ("not executable", "", "printbench-plots is not installed"),
            ("names outside the folder", "printf '../det.png\\tDET\\n/etc/passwd\\tx\\n'",
             "printbench-plots wrote no plots"),
            ("lists files it did not write", "printf 'det.png\\tDET\\n'",
             "printbench-plots wrote no plots"),
        ]
        for name, script, reason in cases:
            with self.subTest(name):
                if os.path.exists(plots):
                    os.remove(plots)
                if script is not None:
                    with open(plots, "w") as f:
                        f.write("#!/bin/sh\n" + script + "\n")
                    os.chmod(plots, 0o644 if name == "not executable" else 0o755)
                out = os.path.join(self.dir, "report-" + name.replace(" ", "-"))
                result = cli_driver.run(os.path.join(alone, "printbench-cli"),
                                        ["--json", "evaluate", "--usb", "0", "--folder",
                                         self.samples, "--out", out], env=env)
                self.assertEqual(result.code, 0, result)
                skipped = [line for line in result.err.splitlines() if "plots skipped" in line]
                self.assertEqual(len(skipped), 1, result.err)
                # The reason names the program by the path it was found at.
                self.assertRegex(skipped[0], r"^printbench-cli: warning: plots skipped: (\S*/)?" +
                                 reason)
                self.assertRegex(result.json()["plots_skipped"], reason)
                self.assertEqual(sorted(os.listdir(out)),
                                 ["report.html", "scores.csv", "summary.json"])
                with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
                    self.assertNotIn("<img", f.read())
        # evaluate compare without the plots program: comparison.json alone, and one line.
        os.remove(plots)
        compared = os.path.join(self.dir, "compared")
        result = cli_driver.run(os.path.join(alone, "printbench-cli"),
                                ["evaluate", "compare", os.path.join(self.dir, "report-absent"),
                                 os.path.join(self.dir, "report-failing"), "--out", compared],
                                env=env)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.err.count("plot skipped: printbench-plots is not installed"), 1,
                         result.err)
        self.assertEqual(os.listdir(compared), ["comparison.json"])

    def test_plots_program_on_a_report_folder(self):
        out = os.path.join(self.dir, "report")
        self.assertEqual(self.cli("evaluate", "--usb", "0", "--folder", self.samples,
                                  "--out", out).code, 0)
        for name in self.plot_files():
            os.remove(os.path.join(out, name))
        env = {k: v for k, v in self.env.items() if k not in ("XDG_RUNTIME_DIR", "DISPLAY")}
        drawn = subprocess.run([PLOTS, out], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual((drawn.returncode, drawn.stderr), (0, ""))
        listed = [line.split("\t")[0] for line in drawn.stdout.splitlines()]
        self.assertEqual(listed, self.plot_files())
        for name in listed:
            self.check_image(os.path.join(out, name))

        broken = os.path.join(self.dir, "broken")
        os.mkdir(broken)
        cases = [
            ("no scores.csv", None, "cannot open"),
            ("not a scores file", "score\n1\n", "is not a scores file"),
            ("a bad line", "kind,first,second,score\ngenuine,000010,000011,12\nimpostor,a,b,x\n",
             "scores.csv:3: not a comparison: impostor,a,b,x"),
            ("an unknown kind", "kind,first,second,score\nother,a,b,1\n", "not a comparison"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                scores = os.path.join(broken, "scores.csv")
                if text is None:
                    if os.path.exists(scores):
                        os.remove(scores)
                else:
                    with open(scores, "w") as f:
                        f.write(text)
                drawn = subprocess.run([PLOTS, broken], capture_output=True, text=True,
                                       timeout=60)
                self.assertEqual(drawn.returncode, 1, drawn)
                self.assertIn(message, drawn.stderr)
                self.assertEqual(glob.glob(os.path.join(broken, "*.png")), [])
        usage = subprocess.run([PLOTS], capture_output=True, text=True, timeout=60)
        self.assertEqual(usage.returncode, 2)
        self.assertIn("usage: printbench-plots", usage.stderr)

    def test_sample_folder_of_the_installed_module(self):
        # vmodule --write-samples makes, with installed programs only, the folder this suite's
        # maker makes: the same presses under the same names.
        made = os.path.join(self.dir, "made", "deeper")
        written = subprocess.run([VMODULE, "--write-samples", made, "--fingers", "4",
                                  "--samples", "3"], capture_output=True, text=True, timeout=60)
        self.assertEqual(written.returncode, 0, written)
        self.assertEqual(written.stdout, "4 fingers x 3 samples written to %s\n" % made)
        reference = os.path.join(self.dir, "reference")
        subprocess.run([MAKER, reference, "4", "3"], check=True)
        self.assertEqual(sorted(os.listdir(made)), sorted(os.listdir(reference)))
        for name in os.listdir(reference):
            with open(os.path.join(made, name), "rb") as a, \
                    open(os.path.join(reference, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        result = self.cli("--json", "evaluate", "--usb", "0", "--folder", made)
        self.assertEqual(result.code, 0, result)
        self.assertEqual((result.json()["fingers"], result.json()["images"]), (4, 12))

        cases = [
            (["--write-samples", made, "--fingers", "0"], 2, "--fingers wants 1 to 99999"),
            (["--write-samples", made, "--samples", "11"], 2, "--samples wants 1 to 10"),
            (["--write-samples", "/dev/null/samples"], 4, "cannot write the sample images"),
            (["--write-samples", "/proc/samples"], 4, "cannot write the sample images"),
        ]
        for args, code, message in cases:
            with self.subTest(args):
                refused = subprocess.run([VMODULE] + args, capture_output=True, text=True,
                                         timeout=60)
                self.assertEqual(refused.returncode, code, refused)
                self.assertIn(message, refused.stderr)

    def test_command_line_links_no_qt(self):
        libraries = subprocess.run(["ldd", CLI], capture_output=True, text=True,
                                   check=True).stdout
        self.assertNotRegex(libraries, r"libQt\d")
        self.assertIn("libVantorAPIEx", libraries)

    def test_stop_keeps_the_library(self):
        self.module.ctl("place 7")
        try:
            enrolled = self.cli("--json", "enroll", "--usb", "0", "--page", "4", "--presses", "6")
        finally:
            self.module.ctl("lift")
        self.assertEqual(enrolled.code, 0, enrolled)
        before = self.stored_pages()
        proc = cli_driver.start(CLI, ["evaluate", "--usb", "0", "--folder", self.samples],
                                self.env)
        cli_driver.wait_for_line(proc.stderr, "images")
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 130, err)
        self.assertEqual(self.stored_pages(), before)

    def test_checks_before_any_module_is_opened(self):
        no_module = {k: v for k, v in self.env.items() if not k.startswith("VANTOR_")}
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        cases = [
            (["evaluate"], 2, "--folder"),
            (["evaluate", "--folder", empty], 3, "no sample images"),
            (["evaluate", "--folder", os.path.join(self.dir, "nowhere")], 3, "not a folder"),
            (["evaluate", "--folder", self.samples, "--samples", "11"], 2, "--samples"),
            (["evaluate", "--folder", self.samples, "--out", "/dev/null/report"], 3, "report"),
            (["evaluate", "--folder", self.samples, "--out", "/proc/version"], 3, "not a folder"),
            (["evaluate", "--folder", self.samples, "--impostors", "some"], 2, "--impostors"),
            (["evaluate", "--folder", self.samples, "--sensor-type", "x"], 2, "--sensor-type"),
        ]
        for args, code, text in cases:
            result = self.cli(*args, env=no_module)
            self.assertEqual(result.code, code, (args, result))
            self.assertIn(text, result.err, args)


def commands_sent(trace):
    """(instruction, parameters) of every command frame a --trace file shows the host sending."""
    sent = []
    with open(trace) as f:
        for line in f:
            fields = line.split()
            # Frame lines only: a bulk transfer's line has a word after the link.
            if len(fields) < 4 or fields[1] != ">" or len(fields[3]) != 2:
                continue
            frame = fields[3:]
            if len(frame) > 9 and frame[6] == "01":
                sent.append((int(frame[9], 16), frame[10:-2]))
    return sent


class SampleCollectionTests(unittest.TestCase):
    """What the sample collection dialog does, from the command line: collect, enroll by sensor
    type, download-image and search --repeat."""

    def setUp(self):
        self.module = cli_driver.Module(VMODULE, serial=False)
        self.addCleanup(self.module.close)
        self.env = self.module.env()
        self.dir = tempfile.mkdtemp(prefix="collect-cli-", dir="/tmp")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.dir]))

    def cli(self, *args):
        return cli_driver.run(CLI, list(args), env=self.env)

    def test_collect_names_changes_fingers_and_resumes(self):
        folder = os.path.join(self.dir, "samples")
        self.module.ctl("place 1")
        proc = cli_driver.start(CLI, ["--json", "collect", "--usb", "0", "--folder", folder,
                                      "--fingers", "2", "--samples", "3"], self.env)
        # Between fingers the finger on the sensor has to go before the next is taken.
        cli_driver.wait_for_line(proc.stderr, "Please change a finger!", limit=30)
        self.assertEqual(sorted(os.listdir(folder)), ["000000.bmp", "000001.bmp", "000002.bmp"])
        self.module.ctl("lift")
        time.sleep(0.3)
        self.module.ctl("place 2")
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(json.loads(out)["taken"], 6)
        names = ["%05d%d.bmp" % (f, s) for f in range(2) for s in range(3)]
        self.assertEqual(sorted(os.listdir(folder)), names)
        from PIL import Image
        for name in names:
            with Image.open(os.path.join(folder, name)) as image:
                self.assertEqual(image.size, (256, 288), name)
        # The folder evaluates as two fingers: every genuine pair scores above the impostor
        # pair. (A press of the virtual module may now and then score a little under the pass
        # mark; the order of the scores is what shows the fingers were kept apart.)
        result = self.cli("--json", "evaluate", "--usb", "0", "--folder", folder, "--out",
                          os.path.join(self.dir, "report"))
        self.assertEqual(result.code, 0, result)
        with open(os.path.join(self.dir, "report", "scores.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        genuine = [int(row["score"]) for row in rows if row["kind"] == "genuine"]
        impostor = [int(row["score"]) for row in rows if row["kind"] != "genuine"]
        self.assertEqual((len(genuine), len(impostor)), (6, 1), rows)
        self.assertGreater(min(genuine), max(impostor), rows)
        self.assertLess(max(impostor), 50, rows)
        # Resumable: a missing sample is taken again, the others are kept.
        os.remove(os.path.join(folder, "000011.bmp"))
        result = self.cli("--json", "collect", "--usb", "0", "--folder", folder, "--fingers",
                          "2", "--samples", "3")
        self.assertEqual(result.code, 0, result)
        self.assertEqual((result.json()["taken"], result.json()["kept"]), (1, 5))
        self.assertEqual(sorted(os.listdir(folder)), names)

    def test_collect_stopped_leaves_no_half_image(self):
        folder = os.path.join(self.dir, "samples")
        self.module.ctl("lift")
        proc = cli_driver.start(CLI, ["collect", "--usb", "0", "--folder", folder, "--fingers",
                                      "1", "--samples", "2"], self.env)
        cli_driver.wait_for_line(proc.stderr, "000000 (1/2)")
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 130, err)
        self.assertEqual(os.listdir(folder), [])

    def test_enroll_by_sensor_type(self):
        self.module.ctl("place 4")
        cases = [
            # type, capture instruction, buffers of the presses before the merge
            ("normal", 0x01, [1, 2]),
            ("type1", 0x29, [1, 2]),
            ("type2", 0x01, [1, 2, 3]),
        ]
        for page, (sensor, capture, buffers) in enumerate(cases):
            trace = os.path.join(self.dir, sensor + ".trace")
            result = self.cli("--trace", trace, "enroll", "--usb", "0", "--page", str(page),
                              "--sensor-type", sensor)
            self.assertEqual(result.code, 0, (sensor, result))
            sent = commands_sent(trace)
            captures = [i for i, _ in sent if i in (0x01, 0x29)]
            self.assertEqual(set(captures), {capture}, sensor)
            genchar = [int(p[0], 16) for i, p in sent if i == 0x02]
            self.assertEqual(genchar, buffers, sensor)
            self.assertEqual([i for i, _ in sent if i in (0x05, 0x06)], [0x05, 0x06], sensor)

    def test_download_image_and_repeated_search(self):
        folder = os.path.join(self.dir, "samples")
        subprocess.run([MAKER, folder, "2", "1"], check=True)
        trace = os.path.join(self.dir, "down.trace")
        result = self.cli("--json", "--trace", trace, "download-image", "--usb", "0", "--in",
                          os.path.join(folder, "000000.bmp"))
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.json()["image_bytes"], 73728)
        self.assertIn(0x0B, [i for i, _ in commands_sent(trace)])
        fifo = os.path.join(self.dir, "fifo.bmp")
        os.mkfifo(fifo)
        result = self.cli("download-image", "--usb", "0", "--in", fifo)
        self.assertEqual(result.code, 3, result)

        self.module.ctl("place 6")
        self.assertEqual(self.cli("enroll", "--usb", "0", "--page", "0").code, 0)
        result = self.cli("--json", "search", "--usb", "0", "--repeat", "3")
        self.assertEqual(result.code, 0, result)
        self.assertEqual((result.json()["found_count"], result.json()["not_found_count"]), (3, 0))
        self.assertIn("Succ : 3   Failed : 0", self.cli("search", "--usb", "0", "--repeat",
                                                          "3").out)
        self.module.ctl("place 8")
        result = self.cli("--json", "search", "--usb", "0", "--repeat", "2")
        self.assertEqual(result.code, 1, result)
        self.assertEqual((result.json()["found_count"], result.json()["not_found_count"]), (0, 2))

def library_of(program):
    """The path of the access library that program loads."""
    libraries = subprocess.run(["ldd", program], capture_output=True, text=True,
                               check=True).stdout
    return re.search(r"libVantorAPIEx\S* => (\S+)", libraries).group(1)


if __name__ == "__main__":
    CLI, VMODULE, MAKER, cli_folder = sys.argv[1:5]
    PLOTS = os.path.join(os.path.dirname(CLI), "printbench-plots")
    sys.path.insert(0, cli_folder)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import cli_driver
    import rates_from_scores
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
