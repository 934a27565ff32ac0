"""printbench-cli stations against a real PostgreSQL server, and the station's own SQLite file.

usage: test_results_server.py <printbench-cli> <vmodule> <TestClass>
"""

import json
import os
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from cli_driver import Module, run, run_group, start, wait_for_line  # noqa: E402
from pg_server import Server  # noqa: E402

CLI = VMODULE = None
STEPS = ["password", "information page", "capture", "image quality", "template count", "notepad"]
SECRET = "s3cr@t/pw"


class Station:
    """A station: its own virtual module with a finger on it, its own SQLite file."""

    def __init__(self, name):
        self.name = name
        self.module = Module(VMODULE, serial=False)
        self.module.ctl("place 7")
        self.env = self.module.env()
        self.file = os.path.join(self.env["XDG_DATA_HOME"], "PrintBench", "results.sqlite")

    def test(self, uri, *more):
        return run(CLI, ["--json", "test", "--station", self.name, "--operator", "ann",
                         "--results", uri] + list(more), env=self.env)

    def cli(self, *args):
        return run(CLI, list(args), env=self.env)

    def queued(self):
        with sqlite3.connect(self.file) as db:
            return [row[0] for row in db.execute("SELECT run_id FROM upload_queue")]

    def close(self):
        self.module.close()


class ServerCase(unittest.TestCase):
    databases = 0

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.remove()

    def database(self):
        """A new, empty database: the first station to write creates the schema."""
        ServerCase.databases += 1
        name = "line%d" % ServerCase.databases
        self.server.sql("CREATE DATABASE %s" % name)
        return name

    def station(self, name):
        station = Station(name)
        self.addCleanup(station.close)
        return station

    def runs(self, database):
        return self.server.sql("SELECT run_id, station, verdict FROM runs ORDER BY started_at",
                               database)


class ServerTests(ServerCase):
    def test_a_run_arrives_whole_and_the_password_is_never_shown(self):
        db = self.database()
        uri = self.server.uri(db, password=SECRET)
        station = self.station("line-1")
        result = station.test(uri)
        self.assertEqual(result.code, 0, result)
        report = result.json()
        self.assertNotIn("s3cr", result.out + result.err)
        self.assertIn(":***@", report["recorded"])
        rows = self.server.sql("SELECT run_id, command, station, operator, verdict, exit_status,"
                               " firmware_version, cli_version, plan_name FROM runs", db)
        self.assertEqual(len(rows), 1)
        run_id, command, name, operator, verdict, status, firmware, version, plan = rows[0]
        self.assertEqual((run_id, command, name, operator, verdict, status),
                         (report["run_id"], "test", "line-1", "ann", "PASS", "0"))
        self.assertTrue(firmware and version and plan, rows[0])
        steps = self.server.sql("SELECT name, state, duration_ms FROM steps WHERE run_id = '%s'"
                                " ORDER BY position" % run_id, db)
        self.assertEqual([s[0] for s in steps], STEPS)
        self.assertEqual({s[1] for s in steps}, {"PASS"})
        self.assertTrue(all(float(s[2]) >= 0 for s in steps))
        figures = dict(self.server.sql(
            "SELECT f.name, f.value FROM step_figures f JOIN steps s ON s.run_id = f.run_id AND"
            " s.position = f.position WHERE s.name = 'image quality'", db))
        self.assertGreater(float(figures["image_mean"]), 0)
        self.assertEqual(self.server.sql("SELECT version FROM schema_version ORDER BY 1", db),
                         [["1"], ["2"]])
        self.assertEqual(station.queued(), [])
        # The same run in the station's own file, and read back from the server.
        listed = station.cli("--json", "results", "list", "--results", uri, "--station",
                             "line-1")
        self.assertEqual(listed.json()["run_ids"], [run_id], listed)
        local = station.cli("--json", "results", "list", "--results", station.file)
        self.assertEqual(local.json()["run_ids"], [run_id], local)

    def test_server_stopped_mid_run_the_runs_wait_and_arrive_once(self):
        db = self.database()
        uri = self.server.uri(db, password=SECRET)
        station = self.station("line-2")
        station.module.ctl("lift")
        proc = start(CLI, ["--json", "test", "--timeout", "20", "--station", "line-2",
                           "--results", uri], station.env)
        try:
            wait_for_line(proc.stderr, "Please put your finger")
            self.server.stop("immediate")  # a crash while the station waits for the finger
            station.module.ctl("place 7")
            out, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn(b"the run waits in", err)
        self.assertIn(b"(1 queued", err)
        self.assertNotIn(b"s3cr", out + err)
        second = station.test(uri)
        self.assertEqual(second.code, 0, second)
        self.assertIn("(2 queued", second.err)
        self.assertEqual(len(station.queued()), 2)

        self.server.start()
        synced = station.cli("--json", "results", "sync", "--results", uri)
        self.assertEqual((synced.code, synced.json()["sent"], synced.json()["waiting"]),
                         (0, 2, 0), synced)
        self.assertEqual(len(self.runs(db)), 2)
        self.assertEqual(station.queued(), [])
        # A send whose queue mark survived (the station stopped right after the server took the
        # run) sends it again: the server keeps it once.
        first_id = self.runs(db)[0][0]
        with sqlite3.connect(station.file) as local:
            local.execute("INSERT INTO upload_queue VALUES (?, 'x')", (first_id,))
        again = station.cli("--json", "results", "sync", "--results", uri)
        self.assertEqual(again.code, 0, again)
        self.assertEqual(len(self.runs(db)), 2)
        self.assertEqual(station.queued(), [])

        # With the server away the next run queues; the run after it sends both.
        self.server.stop("immediate")
        self.assertEqual(station.test(uri).code, 0)
        self.server.start()
        self.assertEqual(station.test(uri).code, 0)
        ids = [row[0] for row in self.runs(db)]
        self.assertEqual((len(ids), len(set(ids))), (4, 4))
        self.assertEqual(station.queued(), [])

    def test_two_stations_write_at_once_into_a_new_database(self):
        db = self.database()
        uri = self.server.uri(db)
        stations = [self.station("line-a"), self.station("line-b")]
        rounds = 4
        results = {s.name: [] for s in stations}

        def work(station):
            for _ in range(rounds):
                results[station.name].append(station.test(uri))

        threads = [threading.Thread(target=work, args=(s,)) for s in stations]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for name, outcomes in results.items():
            for outcome in outcomes:
                self.assertEqual(outcome.code, 0, outcome)
                self.assertNotIn("warning", outcome.err)
        rows = self.runs(db)
        self.assertEqual(len(rows), 2 * rounds)
        self.assertEqual(sorted(r[1] for r in rows), ["line-a"] * rounds + ["line-b"] * rounds)
        self.assertEqual(self.server.sql("SELECT version FROM schema_version ORDER BY 1", db),
                         [["1"], ["2"]])
        report = stations[0].cli("results", "report", "--results", uri, "--format", "json")
        self.assertEqual(report.code, 0, report)
        figures = json.loads(report.out)
        self.assertEqual((figures["runs"], figures["passed"]), (2 * rounds, 2 * rounds))
        self.assertEqual([row["key"] for row in figures["by_station"]], ["line-a", "line-b"])


def render(page):
    """The DOM of a page after headless Chromium loaded it (its flags keep it off the network;
    as root it needs --no-sandbox)."""
    profile = tempfile.mkdtemp(prefix="results-chromium-", dir="/tmp")
    try:
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        browser = shutil.which("chromium")
        if browser is None:
            raise AssertionError("no chromium on PATH (scripts/install-deps installs it)")
        return subprocess.run([browser] + flags + ["--dump-dom", "file://" + page], check=True,
                              capture_output=True, timeout=120).stdout.decode()
    finally:
        shutil.rmtree(profile, True)


class LocalFileTests(unittest.TestCase):
    """The station's own file: a place that is no regular file is refused, nothing is lost."""

    def test_a_place_that_cannot_hold_the_file_fails_a_passing_run(self):
        station = Station("bench")
        self.addCleanup(station.close)
        folder = station.module.folder
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        cases = [(fifo, "is not a regular file"), (folder, "is not a regular file"),
                 ("/dev/zero", "is not a regular file"),
                 ("mysql://db/x", "only postgresql://")]
        for place, reason in cases:
            result = station.test(place)
            expected = 2 if "://" in place else 3
            self.assertEqual(result.code, expected, (place, result))
            self.assertIn(reason, result.out + result.err)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        # A symbolic link to a file is a file.
        target = os.path.join(folder, "real.sqlite")
        link = os.path.join(folder, "link.sqlite")
        os.symlink(target, link)
        self.assertEqual(station.test(link).code, 0)
        self.assertEqual(station.test("none").code, 0)
        listed = station.cli("--json", "results", "list", "--results", target)
        self.assertEqual(len(listed.json()["run_ids"]), 1, listed)
        missing = station.cli("results", "list", "--results", os.path.join(folder, "typo"))
        self.assertEqual(missing.code, 3, missing)
        self.assertFalse(os.path.exists(os.path.join(folder, "typo")))

    def test_stopped_burned_and_refused_runs(self):
        station = Station("bench")
        self.addCleanup(station.close)
        env = dict(station.env, PRINTBENCH_RESULTS=station.file)
        # A stop while the station waits for the finger: recorded as STOPPED with status 130.
        station.module.ctl("lift")
        proc = start(CLI, ["test", "--timeout", "20"], env)
        wait_for_line(proc.stderr, "Please put your finger")
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 130)
        # A burn: one step holding the command's figures.
        image = os.path.join(station.module.folder, "firmware.bin")
        with open(image, "wb") as f:
            f.write(bytes(range(256)) * 16)
        burned = run(CLI, ["--json", "burn", "--in", image, "--yes", "--operator", "bo"], env=env)
        self.assertEqual(burned.code, 0, burned)
        # Refused before the module: no run to record.
        refused = run(CLI, ["evaluate", "--folder", "/nonexistent"], env=env)
        self.assertEqual(refused.code, 3, refused)
        usage = run(CLI, ["test", "--station", "a\tb"], env=env)
        self.assertEqual(usage.code, 2, usage)
        self.assertIn("control characters", usage.err)
        exported = run(CLI, ["results", "export", "--format", "json"], env=env)
        runs = json.loads(exported.out)
        self.assertEqual([(r["command"], r["verdict"], r["exit_status"]) for r in runs],
                         [("test", "STOPPED", 130), ("burn", "PASS", 0)])
        burn = runs[1]
        self.assertEqual((burn["operator"], burn["run_id"]), ("bo", burned.json()["run_id"]))
        self.assertEqual([s["name"] for s in burn["steps"]], ["burn"])
        self.assertEqual(burn["steps"][0]["figures"]["bytes"], 4096)
        self.assertGreater(burn["steps"][0]["duration_ms"], 0)
        self.assertLessEqual(runs[0]["started_at"], runs[0]["ended_at"])
        report = run(CLI, ["--json", "results", "report", "--out", os.path.join(
            station.module.folder, "r.txt")], env=env)
        self.assertEqual(report.json()["runs"], 1)  # the report takes test runs by default

    def test_the_report_page_renders_in_a_browser(self):
        """The page as Chromium reads it: its figures, one chart per section, nothing else."""
        station = Station("bench")
        self.addCleanup(station.close)
        env = dict(station.env, PRINTBENCH_RESULTS=station.file)
        for fault in [None, "fail 18 24", None]:
            if fault:
                station.module.ctl(fault)
            run(CLI, ["test", "--station", "line-<1>"], env=env)
        page = os.path.join(station.module.folder, "line.html")
        made = run(CLI, ["results", "report", "--format", "html", "--out", page], env=env)
        self.assertEqual(made.code, 0, made)
        dom = render(page)
        self.assertIn('id="yield">66.7%<', dom)
        self.assertIn("line-&lt;1&gt;", dom)
        self.assertEqual(dom.count("<svg"), 4)
        self.assertNotIn("<script", dom)


if __name__ == "__main__":
    run_group(sys.modules[__name__], sys.argv)
