"""The signal walk of PrintBench as its own process: the program (tests/app/scripted_operation,
the main dialog offscreen) runs one operation against a fresh virtual module, the module holds
its Nth command, the walker sends SIGINT, SIGTERM or SIGKILL to the program and releases the
command (fault_walk.Walker). After each run the module must be as before or as a clean run
leaves it, and the file the operation writes as before or whole as a clean run writes it, with
nothing else in its folder: never mixed, empty or half written.

Usage: app_walks.py <printbench-cli> <vmodule> <scripted_operation> <upload|enroll>
         <serial|usb> [table|long]

upload: Upload Template Library of the baseline's three templates into a library file.
enroll: Enroll at page 5 on a module of capacity 888, for which the program keeps the template
        list file FGTemplate.dat in its current folder.
`table` and `long` both walk every signal at every command (the answer faults are walked in the
program's own process by tests/app/tst_fault_walk). The last line gives the figures.
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
import cli_walks  # noqa: E402
import fault_walk  # noqa: E402
from fault_walk import DONE, FAILED, UNKNOWN  # noqa: E402

LISTED_CAPACITY = 888
ENROLL_PAGE = 5
FINGER = 4


class ProgramOperation(fault_walk.Operation):
    """scripted_operation with the module on the link; what it reported is what it printed
    (the info area's text)."""

    done_text = ""
    words = ()
    options = ()

    def __init__(self, program, link, work):
        self.program, self.link = program, link
        self.program_folder = os.path.join(work, "program")
        self.out = os.path.join(work, "out")
        for folder in (self.program_folder, self.out):
            os.makedirs(folder, exist_ok=True)
        self.files = (self.out,)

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
        return subprocess.Popen([self.program, self.program_folder] + list(self.words),
                                cwd=self.out, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def outcome(self, code, out, err):
        text = out.decode(errors="replace").strip()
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


OPERATIONS = {"upload": Upload, "enroll": Enroll}


def signals_at(n, instruction):
    return list(fault_walk.SIGNALS)


def main(argv):
    cli, vmodule, program, which, link = argv[1:6]
    folder = cli_walks.Folder(cli, vmodule)
    try:
        work = tempfile.mkdtemp(dir=folder.path)
        op = OPERATIONS[which](program, link, work)
        walker = fault_walk.Walker(vmodule, op, folder.baseline, options=op.options,
                                   work=tempfile.mkdtemp(dir=folder.path))
        mishandled = fault_walk.walk_and_report(walker, signals_at, "PrintBench " + op.name,
                                                "printbench-" + which, link)
    finally:
        subprocess.run(["rm", "-rf", folder.path])
    return 1 if mishandled else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
