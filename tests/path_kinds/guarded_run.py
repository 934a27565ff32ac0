"""Runs a process under two guards: a time limit and a memory limit (resident set size).

The guards are generous and only stop a process that hangs or grows without end, so that a
fault shows as a failed case instead of a stuck test run or an exhausted machine. They measure
nothing.
"""

import os
import subprocess
import time


def resident_bytes(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


class Outcome:
    def __init__(self, code, out, err, guard):
        self.code, self.out, self.err, self.guard = code, out, err, guard

    def __repr__(self):
        return "exit %r, guard %r, out %r, err %r" % (self.code, self.guard, self.out[-300:],
                                                       self.err[-300:])


def run_guarded(argv, env=None, time_limit=30.0, memory_limit=1 << 30):
    """Returns an Outcome; guard is None, "time" or "memory" when a guard ended the process."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    deadline = time.monotonic() + time_limit
    guard = None
    while True:
        try:
            out, err = proc.communicate(timeout=0.1)
            break
        except subprocess.TimeoutExpired:
            if time.monotonic() > deadline:
                guard = "time"
            elif resident_bytes(proc.pid) > memory_limit:
                guard = "memory"
            if guard:
                proc.kill()
                out, err = proc.communicate()
                break
    return Outcome(proc.returncode, out.decode(errors="replace"), err.decode(errors="replace"),
                   guard)
