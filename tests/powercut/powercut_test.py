"""Power cuts during whole-file writes: each writer replaces a file a few times (the module's
state: changes it a few dozen times) under the power-cut shim, which cuts at a random event; afterwards the file must hold exactly one version,
the last one written or the one under way, never a mix, an empty file or none.

Usage: powercut_test.py WRITER_PROGRAM SHIM CUTS [WRITER ...]
Prints one line per writer (cuts, versions seen, faults) and exits 1 on any fault.
"""

import collections
import os
import random
import shutil
import subprocess
import sys
import tempfile

WRITERS = ("replacement", "atomic", "report", "state")
# Versions written in each run after the first: the module's state makes many small changes, so
# that its file is also written anew (every few changes in the test writer) under the cuts.
WRITES = {"replacement": 3, "atomic": 3, "report": 3, "state": 40}
CUT_EXIT = 137


def environment(shim, folder, at, report=None):
    env = dict(os.environ)
    env["LD_PRELOAD"] = shim
    env["POWERCUT_DIR"] = folder
    env["POWERCUT_AT"] = str(at)
    if report:
        env["POWERCUT_REPORT"] = report
    # The sanitizers' runtime must otherwise come first among the loaded libraries.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def run_writer(program, writer, path, first, last, env=None):
    return subprocess.run([program, "write", writer, path, str(first), str(last)],
                          capture_output=True, env=env, timeout=120)


def check(program, writer, path):
    proc = subprocess.run([program, "check", writer, path], capture_output=True, timeout=60)
    text = proc.stdout.decode().strip()
    return (int(text), "") if proc.returncode == 0 else (None, text or proc.stderr.decode())


def cuts_of(program, shim, writer, cuts, rng):
    """Returns (counts of versions seen against the last one acknowledged, faults)."""
    work = tempfile.mkdtemp(prefix="powercut-")
    try:
        base = os.path.join(work, "base")
        os.mkdir(base)
        path = os.path.join(base, "file")
        first = run_writer(program, writer, path, 0, 0)
        if first.returncode != 0:
            return None, ["the first version cannot be written: %r" % first.stderr]
        # How many events a run makes without a cut.
        folder = os.path.join(work, "count")
        shutil.copytree(base, folder)
        report = os.path.join(work, "events")
        counted = run_writer(program, writer, os.path.join(folder, "file"), 1, WRITES[writer],
                             environment(shim, folder, 0, report))
        if counted.returncode != 0:
            return None, ["a run without a cut failed: %r" % counted.stderr]
        with open(report) as f:
            events = int(f.read())
        seen = collections.Counter()
        faults = []
        for _ in range(cuts):
            at = rng.randint(1, events + 1)  # events + 1: after the last event
            folder = os.path.join(work, "cut")
            shutil.rmtree(folder, True)
            shutil.copytree(base, folder)
            target = os.path.join(folder, "file")
            proc = run_writer(program, writer, target, 1, WRITES[writer],
                              environment(shim, folder, at))
            done = [int(line.split()[1]) for line in proc.stdout.decode().splitlines()
                    if line.startswith("done ")]
            acknowledged = done[-1] if done else 0
            if proc.returncode != CUT_EXIT:
                faults.append("cut at %d: exit %d %r" % (at, proc.returncode, proc.stderr[-300:]))
                continue
            version, why = check(program, writer, target)
            if version is None:
                faults.append("cut at %d of %d: %s" % (at, events, why))
            elif not acknowledged <= version <= acknowledged + 1:
                faults.append("cut at %d of %d: version %d after %d was acknowledged"
                              % (at, events, version, acknowledged))
            else:
                seen["acknowledged" if version == acknowledged else "under way"] += 1
        seen["events"] = events
        return seen, faults
    finally:
        shutil.rmtree(work, True)


def main():
    program, shim, cuts = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    writers = sys.argv[4:] or WRITERS
    rng = random.Random(int(os.environ.get("POWERCUT_SEED", "1")))
    bad = 0
    for writer in writers:
        seen, faults = cuts_of(program, shim, writer, cuts, rng)
        for fault in faults[:10]:
            print("%s: %s" % (writer, fault))
        bad += len(faults)
        if seen is not None:
            print("%-12s %5d cuts over %3d events a run: %5d the version acknowledged, "
                  "%5d the one under way, %d faults (mixed, empty, missing or older)"
                  % (writer, cuts, seen["events"], seen["acknowledged"], seen["under way"],
                     len(faults)))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
