"""The fault walk of printbench-cli's compound operations, on the serial line and on USB.

Usage: cli_walks.py <printbench-cli> <vmodule> <operation|all> <serial|usb> [table|long]
         [--sample-maker PATH]

Every run starts a fresh module from the same baseline state (three templates at pages 0 to 2,
an empty notepad) and prints one line per mishandled run; the exit status is 1 when there was
any. `table` (the default) is the fast walk of scripts/test, `long` every fault at every
command. The last line gives the figures.
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
import fault_walk  # noqa: E402
from fault_walk import DONE, FAILED, STOPPED, UNKNOWN  # noqa: E402

COM = 3
EXIT_STOPPED = 130
FIRMWARE_BYTES = 4096
NOTEPAD_HEX = " ".join("%02X" % (i * 7 & 0xFF) for i in range(32))


def cli_env(module, link):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("VANTOR_") and k != "PRINTBENCH_PASSWORD"}
    env["LANG"] = "C.UTF-8"
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    if link == "serial":
        env["VANTOR_COM%d" % COM] = module.tty
    else:
        env["VANTOR_VIRTUAL_USB"] = module.usb
    return env


def link_args(link):
    return ["--com", str(COM)] if link == "serial" else ["--usb", "0"]


class CliOperation(fault_walk.Operation):
    """One printbench-cli command with --json; what it reported comes from its exit status and
    its JSON line."""

    args = ()
    finger = None  # a finger placed (press 1, always the same image) before each run

    def __init__(self, cli, link, folder):
        self.cli, self.link, self.folder = cli, link, folder

    def command(self):
        return list(self.args)

    def prepare(self, module):
        if self.finger:
            module.ctl("place %d 1" % self.finger)

    def start(self, module):
        argv = [self.cli, "--json"] + self.command() + link_args(self.link)
        return subprocess.Popen(argv, env=cli_env(module, self.link), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def outcome(self, code, out, err):
        try:
            self.reply = json.loads(out.decode().strip().splitlines()[-1])
        except (ValueError, IndexError):
            self.reply = {}
        if code == 0:
            return DONE
        if code == EXIT_STOPPED:
            return STOPPED
        return UNKNOWN if self.reply.get("module_state") == "unknown" else FAILED


class Enroll(CliOperation):
    name = "enroll"
    finger = 4
    args = ("enroll", "--page", "5", "--presses", "2", "--timeout", "2")


class DownloadAndStore(CliOperation):
    name = "download-template --page"

    def command(self):
        return ["download-template", "--buffer", "1", "--in", self.folder.template, "--page", "6"]


class FileOperation(CliOperation):
    """An operation that writes the file `out_name` in the shared folder (--out)."""

    out_name = ""
    before_out = ()

    def __init__(self, *a):
        super().__init__(*a)
        self.out = os.path.join(self.folder.path, self.out_name)
        self.files = (self.out,)

    def command(self):
        return list(self.before_out) + ["--out", self.out]


class UploadToFile(FileOperation):
    name = "upload-template --page"
    out_name = "upload.dat"
    before_out = ("upload-template", "--buffer", "2", "--page", "1")


class SaveLibrary(FileOperation):
    name = "save-library"
    out_name = "saved.mb"
    before_out = ("save-library",)


class LoadLibrary(CliOperation):
    """Stores template after template: a failure or a stop keeps those stored before it, and
    the report says how many ("stored")."""

    name = "load-library"
    start_page = 10
    templates = 3

    def command(self):
        return ["load-library", "--in", self.folder.library, "--start", str(self.start_page)]

    def judge(self, reported, before, after):
        if reported == DONE:
            return NotImplemented
        others = [k for k in self.keys if k not in ("pages", "occupied", "library")]
        if any(after.get(k) != before.get(k) for k in others):
            return "a load changed more than library pages"
        if reported == fault_walk.KILLED:
            counts = range(self.templates + 1)  # nothing was reported
        else:
            # A failure before the first store does not count: nothing was stored.
            stored = self.reply.get("stored", 0)
            # Unknown: the page after the reported ones may hold its template too.
            counts = [stored, stored + 1] if reported == UNKNOWN else [stored]
        old = fault_walk.pages_of(before["occupied"])
        found = fault_walk.pages_of(after["occupied"])
        for count in counts:
            if found == old | set(range(self.start_page, self.start_page + count)):
                return None
        return "reported %s (%s stored), but pages %s" % (
            reported, self.reply.get("stored"), after["occupied"])


class Collect(CliOperation):
    """Collects three samples of one finger into a sample folder, sample after sample. A run
    that fails or stops keeps the samples written before it (the command is resumable): the
    folder must hold the clean run's first samples, each whole and at its own name, and no
    other file."""

    name = "collect"
    finger = 4  # press 1: every capture gives the same image, so samples compare byte for byte
    samples = 3

    def __init__(self, *a):
        super().__init__(*a)
        self.out = os.path.join(self.folder.path, "collected")
        self.files = (self.out,)

    def command(self):
        return ["collect", "--folder", self.out, "--fingers", "1", "--samples",
                str(self.samples), "--timeout", "2"]

    def clean_run_done(self):
        self.clean = sorted(fault_walk.snapshot_files(self.files).items())

    def judge(self, reported, before, after):
        if any(after.get(k) != before.get(k) for k in self.keys):
            return "a collection changed what the module keeps"
        found = sorted((path, data) for path, data in fault_walk.snapshot_files(
            self.files).items() if data is not None)
        if reported == DONE:
            return None if found == self.clean else "reported done, samples not as a clean run's"
        if found != self.clean[:len(found)]:
            return "reported %s, the folder holds %s, not the clean run's first samples" % (
                reported, [os.path.basename(path) for path, _ in found])
        return None


class NotepadWrite(CliOperation):
    name = "notepad-write"
    args = ("notepad-write", "--page", "3", "--hex", NOTEPAD_HEX)


class Burn(CliOperation):
    name = "burn"

    def command(self):
        return ["burn", "--in", self.folder.firmware, "--yes"]


class Evaluate(CliOperation):
    """Scores a sample folder of two fingers with two samples each into a report folder. The
    report of a run that failed or stopped is still written, and says so ("end" in
    summary.json). A finished run counts a sample or a comparison whose command kept failing
    as failed (failed_samples, failed_comparisons), as the evaluation's counting rules do; what
    is promised is a report that tells how the run ended, and a finished one whose scores are
    the clean run's unless it counts failures."""

    name = "evaluate"
    ENDS = {DONE: "finished", FAILED: "failed", STOPPED: "stopped"}

    def __init__(self, *a):
        super().__init__(*a)
        self.out = os.path.join(self.folder.path, "report")
        self.files = (self.out,)

    def command(self):
        return ["evaluate", "--folder", self.folder.samples(), "--out", self.out]

    def clean_run_done(self):
        self.clean = self.report()

    def report(self):
        """(end, scores, failures counted) of the report folder, or None without a summary."""
        try:
            with open(os.path.join(self.out, "summary.json")) as f:
                summary = json.load(f)
            with open(os.path.join(self.out, "scores.csv"), "rb") as f:
                scores = f.read()
        except (OSError, ValueError):
            return None
        failures = sum(len(summary.get(key) or []) for key in
                       ("failed_samples", "failed_to_acquire", "failed_to_enrol",
                        "failed_comparisons"))
        return summary.get("end"), scores, failures

    def finished_as_clean(self, report):
        """A finished report with the clean run's scores, or one that counts its failures."""
        return report[0] == "finished" and (report[1] == self.clean[1] or report[2] > 0)

    def judge(self, reported, before, after):
        if any(after.get(k) != before.get(k) for k in self.keys):
            return "an evaluation changed what the module keeps"
        report = self.report()
        if reported == DONE:
            if report is None or not self.finished_as_clean(report):
                return "reported done, report %s with other scores and no failure counted" % (
                    report and report[0])
            return None
        if reported in self.ENDS:
            if report is not None and report[0] != self.ENDS[reported]:
                return "reported %s, the report says %s" % (reported, report[0])
            return None
        # Unknown or killed: no report, or one that says how it ended.
        if report is not None and report[0] == "finished" and not self.finished_as_clean(report):
            return "a report claims a finished run with other scores"
        return None


OPERATIONS = {"enroll": Enroll, "download-store": DownloadAndStore, "upload-file": UploadToFile,
              "save-library": SaveLibrary, "load-library": LoadLibrary,
              "notepad-write": NotepadWrite, "burn": Burn, "evaluate": Evaluate,
              "collect": Collect}


class Folder:
    """The inputs every walk shares: the baseline state, a template file, a library file of the
    baseline's three templates, a firmware image."""

    def __init__(self, cli, vmodule, sample_maker=None):
        self.path = tempfile.mkdtemp(prefix="walk-cli-", dir="/tmp")
        self.sample_maker = sample_maker
        self.baseline = os.path.join(self.path, "baseline.state")
        self.template = os.path.join(self.path, "page0.dat")
        self.library = os.path.join(self.path, "baseline.mb")
        self.firmware = os.path.join(self.path, "firmware.bin")
        with open(self.firmware, "wb") as f:
            f.write(bytes((i * 31 + 7) & 0xFF for i in range(FIRMWARE_BYTES)))
        module = fault_walk.Module(vmodule, tempfile.mkdtemp(dir=self.path))
        try:
            env = cli_env(module, "usb")
            for page, finger in enumerate((1, 2, 3)):
                module.ctl("place %d 1" % finger)
                self.run_cli(cli, env, "enroll", "--page", str(page))
            module.ctl("lift")
            self.run_cli(cli, env, "upload-template", "--buffer", "1", "--page", "0", "--out",
                      self.template)
            self.run_cli(cli, env, "save-library", "--out", self.library)
        finally:
            module.stop()
        os.replace(module.state_file, self.baseline)

    def samples(self):
        """A folder of 2 fingers x 2 samples, made on first use."""
        folder = os.path.join(self.path, "samples")
        if not os.path.isdir(folder):
            if not self.sample_maker:
                raise RuntimeError("evaluate needs --sample-maker")
            subprocess.run([self.sample_maker, folder, "2", "2"], check=True,
                           capture_output=True)
        return folder

    def run_cli(self, cli, env, *args):
        result = subprocess.run([cli] + list(args) + ["--usb", "0"], env=env,
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("baseline: %s: %r" % (" ".join(args), result.stderr))


def main(argv):
    maker = None
    if "--sample-maker" in argv:
        at = argv.index("--sample-maker")
        maker = argv[at + 1]
        del argv[at:at + 2]
    cli, vmodule, which, link = argv[1:5]
    mode = argv[5] if len(argv) > 5 else "table"
    kinds = fault_walk.every_kind if mode == "long" else fault_walk.table_kinds
    folder = Folder(cli, vmodule, maker)
    names = list(OPERATIONS) if which == "all" else [which]
    mishandled = 0
    try:
        for name in names:
            op = OPERATIONS[name](cli, link, folder)
            walker = fault_walk.Walker(vmodule, op, folder.baseline,
                                       work=tempfile.mkdtemp(dir=folder.path))
            mishandled += fault_walk.walk_and_report(walker, kinds, op.name, name, link)
    finally:
        subprocess.run(["rm", "-rf", folder.path])
    return 1 if mishandled else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
