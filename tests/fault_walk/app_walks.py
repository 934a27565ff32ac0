"""The signal walk of PrintBench as its own process: the program (tests/app/scripted_operation,
the main dialog offscreen) runs one operation against a fresh virtual module, the module holds
its Nth command, the walker sends SIGINT, SIGTERM or SIGKILL to the program and releases the
command (fault_walk.Walker). After each run the module must be as before or as a clean run
leaves it, and the file the operation writes as before or whole as a clean run writes it, with
nothing else in its folder: never mixed, empty or half written.

Usage: app_walks.py <printbench-cli> <vmodule> <scripted_operation>
         <upload|enroll|con-enroll|con-enroll-list|samples> <serial|usb> [table|long]

upload:     Upload Template Library of the baseline's three templates into a library file.
enroll:     Enroll at page 5 on a module of capacity 888, for which the program keeps the
            template list file FGTemplate.dat in its current folder.
con-enroll: Con Enroll from page 3 on a module that also holds page 5: it stores pages 3 and 4
            and ends at the overwrite question of listed page 5 (answered No). Each page the
            program reported stored must be there, each other new one only where it reported
            the result unknown or was killed while that store was on its way, in the order of
            a clean run; nothing else changes, and no file is written.
con-enroll-list: Con Enroll from page 3 on a module of capacity 888, with the program's own
            template list file listing page 5: as con-enroll, and the file gains exactly the
            pages reported stored, in order.
samples:    the sample collection, two samples of one finger into numbered BMP files: each file
            as a clean run writes it or not there, and no other file in the folder.
The answer faults are walked in the program's own process by tests/app/tst_fault_walk. `long`
walks every signal at every command; `table` too for upload and enroll, and one signal in turn
at every command for the longer con-enroll and samples. The last line gives the figures.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
import cli_walks  # noqa: E402
import fault_walk  # noqa: E402
from fault_walk import DONE, FAILED, KILLED, UNKNOWN  # noqa: E402

LISTED_CAPACITY = 888
ENROLL_PAGE = 5
FINGER = 4
# Con Enroll: the pages it stores from its start page, in order, and the listed page it stops
# at, which the baseline gains with a template of another finger.
CON_ENROLL_PAGES = (3, 4)
CON_ENROLL_LISTED = 5
LISTED_FINGER = 5
TEMPLATE_LIST_FILE = "FGTemplate.dat"
LIST_RECORD_BYTES = 2
# The sample collection: the files of a clean run, and the question after the finger's last.
SAMPLE_FILES = ("000010.bmp", "000011.bmp")
LAST_SAMPLE_SHOWN = "000011"
CHANGE_FINGER = "Please change a finger!"


def interrupt_at_its_default():
    """Run in the program before it starts: a walk started in the background of a shell (as
    scripts/fault-walk starts them) inherits SIGINT ignored, and so would the program, which
    then lived through every SIGINT run. A program a user starts has SIGINT at its default."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


class ProgramOperation(fault_walk.Operation):
    """scripted_operation with the module on the link; what it reported is what it printed
    (the info area's text)."""

    done_text = ""
    words = ()
    options = ()
    every_signal_in_table = True  # the table walks each signal at each command

    def __init__(self, program, link, work):
        self.program, self.link = program, link
        self.program_folder = os.path.join(work, "program")
        self.out = os.path.join(work, "out")
        # What the program printed, kept in a file: a killed program's lines are read too.
        self.report = os.path.join(work, "report.txt")
        for folder in (self.program_folder, self.out):
            os.makedirs(folder, exist_ok=True)
        self.files = (self.out,)

    def make_baseline(self, cli, vmodule, folder):
        """The state file the walk starts each module from."""
        return folder.baseline

    def printed(self):
        with open(self.report, "rb") as f:
            return f.read().decode(errors="replace")

    def start(self, module):
        os.makedirs(self.out, exist_ok=True)  # the walker takes the folder away after a run
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("VANTOR_", "XDG_")) and k != "PRINTBENCH_PASSWORD"}
        env.update(LANG="en_US.UTF-8", QT_QPA_PLATFORM="offscreen")
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        for kind in ("STATE", "CACHE", "CONFIG", "DATA"):
            env["XDG_%s_HOME" % kind] = os.path.join(self.program_folder, kind.lower())
        for n in range(1, 17):
            env["VANTOR_COM%d" % n] = os.path.join(self.program_folder, "no-such-port")
        if self.link == "serial":
            env["VANTOR_COM1"] = module.tty
        else:
            env["VANTOR_VIRTUAL_USB"] = module.usb
        with open(self.report, "wb") as report:
            return subprocess.Popen([self.program, self.program_folder] + list(self.words),
                                    cwd=self.out, env=env, stdout=report,
                                    stderr=subprocess.PIPE,
                                    preexec_fn=interrupt_at_its_default)

    def outcome(self, code, out, err):
        text = self.printed().strip()
        if code == 0 and text.startswith(self.done_text):
            return DONE
        return UNKNOWN if "may have stored" in text else FAILED


class Upload(ProgramOperation):
    name = "Upload Template Library"
    done_text = "Save Template success!"

    def __init__(self, *a):
        super().__init__(*a)
        self.words = ("upload", os.path.join(self.out, "saved.mb"))


class Enroll(ProgramOperation):
    name = "Enroll (template list)"
    done_text = "Success to enroll!"
    words = ("enroll", str(ENROLL_PAGE))
    options = ("--capacity", str(LISTED_CAPACITY))

    def prepare(self, module):
        module.ctl("place %d 1" % FINGER)


class ConEnroll(ProgramOperation):
    name = "Con Enroll"
    words = ("con-enroll", str(CON_ENROLL_PAGES[0]))
    every_signal_in_table = False
    done_state = None  # the module after the clean run (the walker's)

    def make_baseline(self, cli, vmodule, folder):
        module = fault_walk.Module(vmodule, tempfile.mkdtemp(dir=folder.path), folder.baseline)
        try:
            module.ctl("place %d 1" % LISTED_FINGER)
            folder.run_cli(cli, cli_walks.cli_env(module, "usb"), "enroll", "--page",
                           str(CON_ENROLL_LISTED))
        finally:
            module.stop()
        return module.state_file

    def prepare(self, module):
        module.ctl("place %d 1" % FINGER)

    def reports(self):
        """The pages the program reported stored and those it reported it may have stored."""
        text = self.printed()
        stored = set(int(m) for m in re.findall(r"Success to enroll! FingerID = (\d+)\.", text))
        maybe = set(int(m) for m in re.findall(r"may have stored FingerID = (\d+)\.", text))
        return stored, maybe

    def outcome(self, code, out, err):
        stored, maybe = self.reports()
        if code == 0 and stored == set(CON_ENROLL_PAGES):
            return DONE
        return UNKNOWN if maybe else FAILED

    def judge(self, reported, before, after):
        stored, maybe = self.reports()
        start = fault_walk.pages_of(before.get("occupied"))
        found = fault_walk.pages_of(after.get("occupied"))
        # The new pages, a first part of the clean run's, in its order.
        new = found - start
        count = len(new)
        if new != set(CON_ENROLL_PAGES[:count]):
            return "pages %s: not the clean run's %s in order" % (after.get("occupied"),
                                                                CON_ENROLL_PAGES)
        if not stored <= new:
            return "reported stored %s, but pages %s" % (sorted(stored), after.get("occupied"))
        unreported = new - stored - maybe
        # A kill while a store is on its way: the module carries it out, nobody hears of it.
        if unreported and not (reported == KILLED and unreported == {CON_ENROLL_PAGES[count - 1]}):
            return "pages %s stored without a report" % sorted(unreported)
        for key in fault_walk.KEPT:
            if key not in ("pages", "occupied", "library") and after.get(key) != before.get(key):
                return "the module's %s changed" % key
        if not new and after.get("library") != before.get("library"):
            return "no page stored, but the library changed"
        if count == len(CON_ENROLL_PAGES) and after.get("library") != self.done_state["library"]:
            return "the pages of a clean run, but not its templates"
        return self.files_verdict(stored)

    def files_verdict(self, stored):
        """None when the files are as the reported stores leave them: here, none written."""
        if fault_walk.snapshot_files(self.files):
            return "a file was written: %s" % sorted(fault_walk.snapshot_files(self.files))
        return None


class ConEnrollListed(ConEnroll):
    """Con Enroll on a module of capacity 888: the program's own template list file, which
    lists page 5 at the start, gains each page reported stored, in order, and nothing else."""

    name = "Con Enroll (template list)"
    options = ("--capacity", str(LISTED_CAPACITY))

    def __init__(self, *a):
        super().__init__(*a)
        self.list_file = os.path.join(self.out, TEMPLATE_LIST_FILE)
        with open(self.list_file, "wb") as f:
            f.write(list_records([CON_ENROLL_LISTED]))

    def make_baseline(self, cli, vmodule, folder):
        return folder.baseline

    def files_verdict(self, stored):
        files = fault_walk.snapshot_files(self.files)
        expected = list_records([CON_ENROLL_LISTED] +
                                [p for p in CON_ENROLL_PAGES if p in stored])
        if files != {self.list_file: expected}:
            return "reported stored %s, but the folder holds %r" % (sorted(stored), files)
        return None


def list_records(pages):
    """The template list file's records: a page a record, big-endian."""
    return b"".join(page.to_bytes(LIST_RECORD_BYTES, "big") for page in pages)


class Samples(ProgramOperation):
    name = "sample collection"
    every_signal_in_table = False

    def __init__(self, *a):
        super().__init__(*a)
        self.words = ("samples", self.out)

    def prepare(self, module):
        module.ctl("place %d 1" % FINGER)

    def outcome(self, code, out, err):
        lines = self.printed().splitlines()
        if code == 0 and lines[:1] == [LAST_SAMPLE_SHOWN] and CHANGE_FINGER in lines[1:]:
            return DONE
        return FAILED

    def clean_run_done(self):
        written = sorted(os.listdir(self.out))
        if written != list(SAMPLE_FILES):
            raise AssertionError("a clean sample collection wrote %s" % written)


OPERATIONS = {"upload": Upload, "enroll": Enroll, "con-enroll": ConEnroll,
              "con-enroll-list": ConEnrollListed, "samples": Samples}


def kinds_for(op, mode):
    """Every signal at every command, or (the table of a long operation) one in turn."""
    if mode == "long" or op.every_signal_in_table:
        return lambda n, instruction: list(fault_walk.SIGNALS)
    signals = fault_walk.SIGNALS
    return lambda n, instruction: [signals[(n - 1) % len(signals)]]


def main(argv):
    cli, vmodule, program, which, link = argv[1:6]
    mode = argv[6] if len(argv) > 6 else "table"
    folder = cli_walks.Folder(cli, vmodule)
    try:
        work = tempfile.mkdtemp(dir=folder.path)
        op = OPERATIONS[which](program, link, work)
        baseline = op.make_baseline(cli, vmodule, folder)
        walker = fault_walk.Walker(vmodule, op, baseline, options=op.options,
                                   work=tempfile.mkdtemp(dir=folder.path))
        op.done_state = walker.done_state
        mishandled = fault_walk.walk_and_report(walker, kinds_for(op, mode),
                                                "PrintBench " + op.name, "printbench-" + which,
                                                link)
    finally:
        subprocess.run(["rm", "-rf", folder.path])
    return 1 if mishandled else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
