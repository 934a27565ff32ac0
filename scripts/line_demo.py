#!/usr/bin/python3
"""A small production line, run for real: a PostgreSQL server (a throwaway cluster), three
stations with a virtual module each, station tests with the faults a line meets (a flash error
in the notepad write, a failed image upload, a template count that does not come back), the
server stopped for a while and the queued runs sent afterwards; then the line's report as text
and as an HTML page, and screenshots of that page in headless Chromium.

usage: scripts/line_demo.py <printbench-cli> <vmodule> <out-folder> [--screenshots DOCS]
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "cli"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "results"))
from cli_driver import Module, run  # noqa: E402
from pg_server import Server  # noqa: E402

STATIONS = [("line-1", "ann"), ("line-2", "bo"), ("line-3", "chen")]
ROUNDS = 12
# Faults by station: (vmodule control command, share of the runs). line-3 has a worn fixture
# whose captures fail more often.
FAULTS = {
    "line-1": [("fail 18 24", 0.10)],
    "line-2": [("fail 18 24", 0.08), ("fail 1d 1", 0.08)],
    "line-3": [("fail 0a 1", 0.25), ("fail 18 24", 0.08)],
}
SEED = 18
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--hide-scrollbars"]


def chromium():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError("no chromium on PATH (Debian package chromium)")


def screenshot(page, png, width, height):
    profile = tempfile.mkdtemp(prefix="line-demo-chromium-")
    try:
        flags = CHROMIUM_FLAGS + ["--user-data-dir=" + profile,
                                  "--window-size=%d,%d" % (width, height),
                                  "--screenshot=" + png, "file://" + page]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses root without it
        subprocess.run([chromium()] + flags, check=True, capture_output=True, timeout=120)
    finally:
        shutil.rmtree(profile, True)


def main():
    cli, vmodule, out = sys.argv[1:4]
    docs = sys.argv[sys.argv.index("--screenshots") + 1] if "--screenshots" in sys.argv else None
    os.makedirs(out, exist_ok=True)
    random.seed(SEED)
    server = Server()
    modules = []
    try:
        server.sql("CREATE DATABASE line")
        uri = server.uri("line")
        stations = []
        for name, operator in STATIONS:
            module = Module(vmodule, serial=False)
            modules.append(module)
            stations.append((name, operator, module, module.env()))
        for round_number in range(ROUNDS):
            if round_number == ROUNDS // 2:
                server.stop("immediate")  # the server goes away for two rounds
            if round_number == ROUNDS // 2 + 2:
                server.start()
            for name, operator, module, env in stations:
                module.ctl("place %d" % (1 + random.randrange(8)))
                for command, share in FAULTS[name]:
                    if random.random() < share:
                        module.ctl(command)
                result = run(cli, ["test", "--station", name, "--operator", operator,
                                   "--results", uri], env=env)
                module.ctl("lift")
                verdict = "PASS" if result.code == 0 else "FAIL (%d)" % result.code
                queued = " queued" if "waits in" in result.err else ""
                print("%s round %2d: %s%s" % (name, round_number + 1, verdict, queued))
        for name, _, _, env in stations:
            synced = run(cli, ["results", "sync", "--results", uri], env=env)
            print(name + ": " + synced.out.strip())
        text = run(cli, ["results", "report", "--results", uri])
        print(text.out)
        page = os.path.join(out, "line-report.html")
        made = run(cli, ["results", "report", "--results", uri, "--format", "html", "--out", page])
        if made.code != 0:
            raise RuntimeError(repr(made))
        run(cli, ["results", "export", "--results", uri, "--out",
                  os.path.join(out, "line-runs.csv")])
        if docs:
            screenshot(page, os.path.join(docs, "production-report.png"), 1000, 1180)
            screenshot(page, os.path.join(docs, "production-report-full.png"), 1000, 2150)
        return 0
    finally:
        for module in modules:
            module.close()
        server.remove()


if __name__ == "__main__":
    sys.exit(main())
