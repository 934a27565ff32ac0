"""Power cuts during whole-file writes: each writer replaces a file a few times (the module's
state: changes it a few dozen times) under the power-cut shim, which cuts at a random event; afterwards the file must hold exactly one version,
the last one written or the one under way, never a mix, an empty file or none.

The virtual module itself (writer "vmodule", with --vmodule PATH) runs as its own process under
the shim: a host stores page after page over USB and stops the module at the end (its clean stop
writes the file anew); after the cut the module must start again on what the folder holds, with
every store it acknowledged and none beyond the one under way.

Every other cut is torn: the blocks written since a file's last sync reach the disk or not, each
on its own, as a disk that writes its cache out in any order leaves them.

Usage: powercut_test.py WRITER_PROGRAM SHIM CUTS [--vmodule PATH] [WRITER ...]
Prints one line per writer (cuts, versions seen, faults) and exits 1 on any fault.
"""

import collections
import contextlib
import os
import random
import shutil
import subprocess
import sys
import struct
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
from vhost import ModuleProcess, SocketHost  # noqa: E402

WRITERS = ("replacement", "atomic", "report", "state", "bmp", "collect")
MODULE_STORES = 20  # pages a module run stores
MODULE_CAPACITY = 64
# Versions written in each run after the first: the module's state makes many small changes, so
# that its file is also written anew (every few changes in the test writer) under the cuts.
WRITES = {"replacement": 3, "atomic": 3, "report": 3, "state": 40, "bmp": 3, "collect": 4}
CUT_EXIT = 137


def environment(shim, folder, at, report=None, torn=False):
    env = dict(os.environ)
    env["LD_PRELOAD"] = shim
    env["POWERCUT_DIR"] = folder
    env["POWERCUT_AT"] = str(at)
    env["POWERCUT_TORN"] = "1" if torn else "0"
    if report:
        env["POWERCUT_REPORT"] = report
    # The sanitizers' runtime must otherwise come first among the loaded libraries.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def run_writer(program, writer, path, first, last, env=None):
    return subprocess.run([program, "write", writer, path, str(first), str(last)],
                          capture_output=True, env=env, timeout=120)


def check(program, writer, path):
    """The versions the file holds (the module's state: each change that leaves that state), or
    None with the reason."""
    proc = subprocess.run([program, "check", writer, path], capture_output=True, timeout=60)
    text = proc.stdout.decode().strip()
    if proc.returncode != 0:
        return None, text or proc.stderr.decode()
    return [int(word) for word in text.split()], ""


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
        for cut in range(cuts):
            at = rng.randint(1, events + 1)  # events + 1: after the last event
            folder = os.path.join(work, "cut")
            shutil.rmtree(folder, True)
            shutil.copytree(base, folder)
            target = os.path.join(folder, "file")
            proc = run_writer(program, writer, target, 1, WRITES[writer],
                              environment(shim, folder, at, torn=cut % 2 == 1))
            done = [int(line.split()[1]) for line in proc.stdout.decode().splitlines()
                    if line.startswith("done ")]
            acknowledged = done[-1] if done else 0
            if proc.returncode != CUT_EXIT:
                faults.append("cut at %d: exit %d %r" % (at, proc.returncode, proc.stderr[-300:]))
                continue
            versions, why = check(program, writer, target)
            if versions is None:
                faults.append("cut at %d of %d: %s" % (at, events, why))
            elif acknowledged in versions:
                seen["acknowledged"] += 1
            elif acknowledged + 1 in versions:
                seen["under way"] += 1
            else:
                faults.append("cut at %d of %d: version %s after %d was acknowledged"
                              % (at, events, "/".join(map(str, versions)), acknowledged))
        seen["events"] = events
        return seen, faults
    finally:
        shutil.rmtree(work, True)


@contextlib.contextmanager
def environment_of(env):
    """The process environment for the programs started inside (Popen copies it)."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(env or saved)
    try:
        yield
    finally:
        os.environ.clear()
        os.environ.update(saved)


def module_process(vmodule, folder, state):
    return ModuleProcess(vmodule, folder, "--capacity", str(MODULE_CAPACITY), serial=False,
                         usb=True, state=state)


def module_stores(vmodule, folder, state, env):
    """Stores pages 1, 2, ... and stops the module; returns (the last page acknowledged, exit)."""
    module = module_process(vmodule, folder, state)
    with environment_of(env):
        module.start(expect_ready=False)
    acknowledged = 0
    if module.proc.stdout.readline().strip() == b"ready":
        try:
            with SocketHost(module.usb) as usb:
                usb.send_command(0x09, b"\x01")
                usb.write(bytes(range(256)) * 2)
                for page in range(1, MODULE_STORES + 1):
                    answer = usb.command(0x06, b"\x01" + struct.pack(">H", page))
                    if answer is None or answer[0] != 0:
                        break
                    acknowledged = page
        except (ConnectionError, OSError, AssertionError):
            pass  # the cut ended the module
    if module.proc.poll() is None:
        module.proc.terminate()
    module.proc.communicate(timeout=60)
    return acknowledged, module.proc.returncode


def module_pages(vmodule, folder, state):
    """The pages the module holds after starting again, or None with the reason."""
    module = module_process(vmodule, folder, state)
    module.start(expect_ready=False)
    if module.proc.stdout.readline().strip() != b"ready":
        module.proc.kill()
        return None, module.proc.communicate(timeout=60)[1].decode(errors="replace")
    with SocketHost(module.usb) as usb:
        code, table, _ = usb.command(0x1F, b"\x00")
    module.stop()
    if code != 0:
        return None, "index table: code %d" % code
    return {i * 8 + j for i, byte in enumerate(table) for j in range(8) if byte >> j & 1}, ""


def module_cuts(vmodule, shim, cuts, rng):
    """The virtual module as its own process under the cuts."""
    work = tempfile.mkdtemp(prefix="powercut-vmodule-")
    try:
        base = os.path.join(work, "base")
        os.mkdir(base)
        state_name = "module.state"
        first = module_process(vmodule, work, os.path.join(base, state_name)).start()
        first.stop()
        folder = os.path.join(work, "count")
        shutil.copytree(base, folder)
        report = os.path.join(work, "events")
        acknowledged, code = module_stores(vmodule, work, os.path.join(folder, state_name),
                                           environment(shim, folder, 0, report))
        if code != 0 or acknowledged != MODULE_STORES:
            return None, ["a run without a cut failed: exit %d, %d stores" % (code, acknowledged)]
        with open(report) as f:
            events = int(f.read())
        seen = collections.Counter()
        faults = []
        for cut in range(cuts):
            at = rng.randint(1, events + 1)
            folder = os.path.join(work, "cut")
            shutil.rmtree(folder, True)
            shutil.copytree(base, folder)
            state = os.path.join(folder, state_name)
            acknowledged, code = module_stores(vmodule, work, state,
                                               environment(shim, folder, at, torn=cut % 2 == 1))
            if code != CUT_EXIT:
                faults.append("cut at %d: exit %d" % (at, code))
                continue
            pages, why = module_pages(vmodule, work, state)
            if pages is None:
                faults.append("cut at %d of %d: no restart: %s" % (at, events, why.strip()))
            elif pages not in (set(range(1, acknowledged + 1)), set(range(1, acknowledged + 2))):
                faults.append("cut at %d of %d: pages %s after %d were acknowledged"
                              % (at, events, sorted(pages), acknowledged))
            else:
                seen["acknowledged" if len(pages) == acknowledged else "under way"] += 1
        seen["events"] = events
        return seen, faults
    finally:
        shutil.rmtree(work, True)


def main():
    program, shim, cuts = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    rest = sys.argv[4:]
    vmodule = None
    if rest[:1] == ["--vmodule"]:
        vmodule, rest = os.path.abspath(rest[1]), rest[2:]
    writers = rest or WRITERS + (("vmodule",) if vmodule else ())
    rng = random.Random(int(os.environ.get("POWERCUT_SEED", "1")))
    bad = 0
    for writer in writers:
        if writer == "vmodule":
            seen, faults = module_cuts(vmodule, shim, cuts, rng)
        else:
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
