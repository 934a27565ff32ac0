"""What recording a run costs: the station test on a virtual USB module, run after run, without
a record, into the station's SQLite file, and into a PostgreSQL server on a Unix socket that
this benchmark starts (and removes). Prints the median run time of each, the time the record
adds and the ratio to the run without one; exits 1 when a record adds more than its budget.

usage: recording_bench.py <printbench-cli> <vmodule> [runs]
"""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "cli"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "results"))
from cli_driver import Module  # noqa: E402
from pg_server import Server  # noqa: E402

BUDGET_MS = {"sqlite": 5.0, "postgresql": 20.0}
DEFAULT_RUNS = 30


def median_ms(cli, env, target, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.run([cli, "test", "--results", target], env=env, capture_output=True)
        times.append(1000 * (time.perf_counter() - start))
        if proc.returncode != 0:
            raise RuntimeError("test failed: %r" % proc.stderr)
    return statistics.median(times)


def main():
    cli, vmodule = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else DEFAULT_RUNS
    module = Module(vmodule, serial=False)
    server = Server()
    try:
        module.ctl("place 7")
        env = module.env()
        targets = [("none", "none"),
                   ("sqlite", os.path.join(module.folder, "bench.sqlite")),
                   ("postgresql", server.uri())]
        median_ms(cli, env, targets[1][1], 2)  # the file and the schema exist before timing
        median_ms(cli, env, targets[2][1], 2)
        # Interleaved rounds, so that a slow moment of the machine hits every kind alike.
        samples = {name: [] for name, _ in targets}
        rounds = 3
        for _ in range(rounds):
            for name, target in targets:
                samples[name].append(median_ms(cli, env, target, max(runs // rounds, 1)))
        base = statistics.median(samples["none"])
        print("station test on a virtual USB module, median of %d runs each" % runs)
        print("%-12s %10s %10s %8s" % ("record", "run ms", "adds ms", "ratio"))
        over = False
        for name, _ in targets:
            ms = statistics.median(samples[name])
            added = ms - base
            print("%-12s %10.1f %10.1f %8.3f" % (name, ms, added, ms / base))
            if name in BUDGET_MS and added > BUDGET_MS[name]:
                print("  over the budget of %.0f ms" % BUDGET_MS[name])
                over = True
        return 1 if over else 0
    finally:
        module.close()
        server.remove()


if __name__ == "__main__":
    sys.exit(main())
