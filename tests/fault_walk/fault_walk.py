"""The fault walker: runs one host operation again and again against a fresh virtual module,
with a fault or a signal armed at its 1st, 2nd, ... Nth module command, until the operation
completes without reaching N. After each run it compares what the module keeps (the control
socket's `state`) and the files the operation writes with what the operation reported:

- reported done:    the module and the files are as a clean run leaves them;
- reported failed:  as before the run (a stop counts as failed: it must not leave half a change);
- reported unknown: the module as before or as after a clean run, and every file whole
                    (as before or as a clean run writes it); a process killed reports nothing,
                    so the same holds for it.

Anything else is a mishandled run. The walker is a library for every suite (standard library
only): an operation is an object with `start(module)` that returns the host process, and
`outcome(returncode, stdout, stderr)` that reads what the host reported (see Operation).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import cli_driver  # noqa: E402

DONE, FAILED, UNKNOWN, STOPPED, KILLED = "done", "failed", "unknown", "stopped", "killed"

# Faults the module answers with at once; `lost` waits for the host's answer time.
ANSWER_FAULTS = ("noise", "checksum", "identifier", "drop", "stall 1", "fail 1", "fail 24")
SIGNALS = ("SIGINT", "SIGTERM", "SIGKILL")
ALL_KINDS = ("lost",) + ANSWER_FAULTS + SIGNALS

# What the module keeps across power cycles: the operation under walk must leave these as
# promised. The image buffer is compared only for operations that are about it.
KEPT = ("pages", "occupied", "library", "notepad", "registers", "address", "password", "firmware")

# Instructions that change what the module keeps: a lost answer to one of them leaves the host
# not knowing whether the change was made. (A lost answer elsewhere costs the host's whole
# answer time and changes nothing kept: the long mode tries those too.)
CHANGING = {0x06, 0x0C, 0x0D, 0x0E, 0x10, 0x12, 0x15, 0x18, 0x1A}

HOLD_WAIT = 20.0  # seconds a run may take to reach its held command
# Seconds one run of the host may take: beyond the library's longest answer time (a capture
# waits 160 s for its answer), so that a run ends on its own and is judged on its report.
RUN_LIMIT = 200.0


class Module(cli_driver.Module):
    """A vmodule process (serial and USB links) with a state file in `folder`, copied from a
    baseline when one is given."""

    def __init__(self, binary, folder, baseline=None, options=()):
        self.state_file = os.path.join(folder, "module.state")
        if baseline:
            shutil.copyfile(baseline, self.state_file)
        super().__init__(binary, "--state", self.state_file, *options)

    def state(self):
        return dict(word.partition("=")[::2] for word in self.ctl("state").split()[1:])

    def stop(self):
        """Stops the module; its state file then holds what it kept."""
        self.close()


class Operation:
    """What the walker needs of an operation; subclasses fill it in.

    name       a short name for the tables
    files      paths the operation writes (a folder counts with every file in it)
    keys       the state keys compared (KEPT, plus "image" for image operations)
    prepare(module)   sets the module up before every run (a finger on the sensor, say)
    start(module)     starts the host; returns the subprocess.Popen
    outcome(code, out, err)  DONE, FAILED, UNKNOWN or STOPPED, from what the host reported
    judge(reported, before, after)  for an operation that reports partial progress (a library
               load that stored some templates): a verdict (None: handled, else the reason),
               or NotImplemented for the general rules
    """

    name = "operation"
    files = ()
    keys = KEPT

    def prepare(self, module):
        pass

    def start(self, module):
        raise NotImplementedError

    def outcome(self, code, out, err):
        raise NotImplementedError

    def judge(self, reported, before, after):
        return NotImplemented

    def clean_run_done(self):
        """Called after the clean run, before its files are put back: a judge keeps what it
        compares with."""


def snapshot_files(paths):
    """{path: bytes or None} for every file under the given paths."""
    out = {}
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in os.walk(path):
                for name in names:
                    full = os.path.join(folder, name)
                    with open(full, "rb") as f:
                        out[full] = f.read()
        elif os.path.exists(path):
            with open(path, "rb") as f:
                out[path] = f.read()
        else:
            out[path] = None
    return out


def reset_files(paths, before):
    """Puts the files back as they were before the first run."""
    for path in paths:
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.unlink(path)
    for path, data in before.items():
        if data is not None:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def pages_of(occupied):
    """The set of pages in a state's "occupied" ranges ("0-2,7", "none")."""
    pages = set()
    if occupied in (None, "none"):
        return pages
    for part in occupied.split(","):
        first, _, last = part.partition("-")
        pages.update(range(int(first), int(last or first) + 1))
    return pages


def pick(state, keys):
    return {k: state.get(k) for k in keys}


class Run:
    """One run's record."""

    def __init__(self, n, kind):
        self.n, self.kind = n, kind
        self.instruction = None
        self.reached = False
        self.reported = None
        self.verdict = None  # None: handled; else the reason it was mishandled
        self.detail = ""

    def __repr__(self):
        where = "N=%d %s" % (self.n, self.kind)
        if self.instruction:
            where += " at %s" % self.instruction
        return "%s: reported %s%s" % (where, self.reported,
                                      "" if not self.verdict else ": " + self.verdict)


class Walker:
    def __init__(self, vmodule, operation, baseline, options=(), work=None):
        self.vmodule, self.op, self.baseline, self.options = vmodule, operation, baseline, options
        self.work = work or tempfile.mkdtemp(prefix="walk-", dir="/tmp")
        self.runs = []
        self.files_before = snapshot_files(operation.files)
        self.start_state, self.done_state, self.files_done, self.commands = self._clean_run()

    def _module(self):
        folder = tempfile.mkdtemp(dir=self.work)
        return Module(self.vmodule, folder, self.baseline, self.options)

    def _clean_run(self):
        module = self._module()
        try:
            self.op.prepare(module)
            start = module.state()
            before = int(module.status()["commands"])
            proc = self.op.start(module)
            out, err = proc.communicate(timeout=RUN_LIMIT)
            reported = self.op.outcome(proc.returncode, out, err)
            if reported != DONE:
                raise AssertionError("%s does not complete without faults: %r %r" %
                                     (self.op.name, out, err))
            commands = int(module.status()["commands"]) - before
            self.op.clean_run_done()
            return start, module.state(), snapshot_files(self.op.files), commands
        finally:
            module.stop()
            reset_files(self.op.files, self.files_before)

    def walk(self, kinds_at):
        """Runs N = 1, 2, ... with the kinds kinds_at(n, instruction) gives, until a run does not
        reach N. instruction is that of the Nth command in the clean run once known, else None.
        Returns the runs."""
        instructions = {}
        n = 1
        while True:
            reached_any = False
            # Signal runs hold the Nth command first and so learn its instruction.
            signals = [k for k in kinds_at(n, None) if k.startswith("SIG")]
            for kind in signals:
                run = self.run(n, kind)
                if run.instruction:
                    instructions[n] = run.instruction
                reached_any |= run.reached
            for kind in kinds_at(n, instructions.get(n)):
                if not kind.startswith("SIG"):
                    reached_any |= self.run(n, kind).reached
            if not reached_any:
                return self.runs
            n += 1

    def run(self, n, kind):
        run = Run(n, kind)
        module = self._module()
        try:
            self.op.prepare(module)
            before = module.state()
            counted = int(module.status()["commands"])
            signal_kind = kind.startswith("SIG")
            module.ctl("arm %d %s" % (n, "hold" if signal_kind else kind))
            proc = self.op.start(module)
            if signal_kind:
                run.instruction = self._signal_when_held(module, proc, getattr(signal, kind))
            try:
                out, err = proc.communicate(timeout=RUN_LIMIT)
            except subprocess.TimeoutExpired:
                proc.kill()
                out, err = proc.communicate()
                run.verdict = "the host hung for %d s" % RUN_LIMIT
            status = module.status()
            run.reached = status["armed"] == "none" and int(status["commands"]) - counted >= n
            module.ctl("disarm")
            if proc.returncode < 0:
                run.reported = KILLED
            else:
                run.reported = self.op.outcome(proc.returncode, out, err)
            run.detail = (err or b"").decode(errors="replace").strip()[-300:]
            after = module.state()
            files = snapshot_files(self.op.files)
            if run.verdict is None:
                run.verdict = self.judge(run.reported, before, after, files)
        finally:
            module.stop()
            reset_files(self.op.files, self.files_before)
        self.runs.append(run)
        return run

    def _signal_when_held(self, module, proc, signum):
        """Waits until the module holds the armed command (or the host ends without reaching it),
        signals the host, and lets the command go. Returns the held instruction."""
        deadline = time.monotonic() + HOLD_WAIT
        held = "none"
        while time.monotonic() < deadline and proc.poll() is None:
            held = module.status()["held"]
            if held != "none":
                break
            time.sleep(0.005)
        if held == "none":
            return None
        proc.send_signal(signum)
        if signum == signal.SIGKILL:
            proc.wait()
        module.ctl("release")
        return held

    def judge(self, reported, before, after, files):
        verdict = self.op.judge(reported, before, after)
        if verdict is not NotImplemented:
            return verdict
        keys = self.op.keys
        as_before = pick(after, keys) == pick(before, keys)
        as_done = pick(after, keys) == pick(self.done_state, keys)
        files_before = files == self.files_before
        files_done = files == self.files_done
        whole = all(files.get(p) in (self.files_before.get(p), self.files_done.get(p))
                    for p in set(files) | set(self.files_done))
        if reported == DONE:
            if not as_done:
                return "reported done, module not as a clean run leaves it (%s)" % \
                    self._difference(after, self.done_state)
            if not files_done:
                return "reported done, files not as a clean run writes them"
            return None
        if reported in (FAILED, STOPPED):
            if not as_before:
                return "reported %s, but the module changed (%s)" % \
                    (reported, self._difference(after, before))
            if not files_before:
                return "reported %s, but files changed" % reported
            return None
        # Unknown, or killed: either end, never a half-written file.
        if not (as_before or as_done):
            return "module neither as before nor as done (%s)" % self._difference(after, before)
        if not whole:
            return "a file is neither as before nor whole"
        return None

    def _difference(self, a, b):
        return ", ".join("%s %s->%s" % (k, b.get(k), a.get(k)) for k in self.op.keys
                         if a.get(k) != b.get(k)) or "none"


def table_kinds(n, instruction, rotation=ANSWER_FAULTS):
    """The fast table: at every N one signal (rotating), one answer fault (rotating), and a lost
    answer where the Nth command changes the module."""
    kinds = [SIGNALS[(n - 1) % len(SIGNALS)], rotation[(n - 1) % len(rotation)]]
    if instruction is not None and int(instruction, 16) in CHANGING:
        kinds.append("lost")
    return kinds


def every_kind(n, instruction):
    """The long mode: every fault and every signal at every N."""
    return list(SIGNALS) + list(ANSWER_FAULTS) + ["lost"]


def summary(name, runs):
    """One line of figures and the mishandled runs."""
    bad = [r for r in runs if r.verdict]
    counts = {}
    for r in runs:
        counts[r.reported] = counts.get(r.reported, 0) + 1
    steps = max([r.n for r in runs if r.reached] or [0])
    text = "%s: %d runs over %d commands, %d mishandled (%s)" % (
        name, len(runs), steps, len(bad),
        ", ".join("%s %d" % kv for kv in sorted(counts.items())))
    return text, bad


OUTCOMES = (DONE, FAILED, STOPPED, UNKNOWN, KILLED)


def figures_line(name, link, commands, runs):
    """"FIGURES <name> <link> <commands> <runs> <mishandled> <done> <failed> <stopped>
    <unknown> <killed>": one line for scripts/fault-walk's table."""
    counts = [sum(1 for r in runs if r.reported == o) for o in OUTCOMES]
    bad = sum(1 for r in runs if r.verdict)
    return "FIGURES %s %s %d %d %d %s" % (name, link, commands, len(runs), bad,
                                          " ".join(str(c) for c in counts))


def walk_and_report(walker, kinds_at, label, name, link):
    """Walks with kinds_at and prints each mishandled run, the summary line (label: what is
    walked) and the figures line (name, for scripts/fault-walk's table). Returns the number of
    mishandled runs."""
    runs = walker.walk(kinds_at)
    text, bad = summary("%s (%s, %d commands)" % (label, link, walker.commands), runs)
    for run in bad:
        print("MISHANDLED %s %s: %r | %s" % (walker.op.name, link, run, run.detail))
    print(text, flush=True)
    print(figures_line(name, link, walker.commands, runs), flush=True)
    return len(bad)
