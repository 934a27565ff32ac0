"""A throwaway PostgreSQL server of Debian's postgresql package for one test process.

The cluster lives in a private folder, listens on a Unix socket there only (no TCP port, so
parallel tests never meet), and runs as the unprivileged 'postgres' user when the test runs as
root (the server refuses root). stop() and remove() are safe to call at any time; remove() also
runs at interpreter exit, so a failing test leaves no server behind.
"""

import atexit
import glob
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.parse

USER = "bench"


def server_binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))
    if not found:
        raise RuntimeError("no PostgreSQL server: install the 'postgresql' package "
                           "(scripts/install-deps)")
    return os.path.dirname(found[-1])


class Server:
    def __init__(self):
        self.bin = server_binaries()
        self.folder = tempfile.mkdtemp(prefix="results-pg-", dir="/tmp")
        self.data = os.path.join(self.folder, "data")
        self.as_user = []
        if os.geteuid() == 0:
            account = pwd.getpwnam("postgres")
            os.chown(self.folder, account.pw_uid, account.pw_gid)
            self.as_user = ["runuser", "-u", "postgres", "--"]
        atexit.register(self.remove)
        self._run("initdb", "-D", self.data, "-A", "trust", "-U", USER, "--no-sync",
                  "-E", "UTF8", "--locale=C.UTF-8")
        self.start()

    def _run(self, tool, *args):
        subprocess.run(self.as_user + [os.path.join(self.bin, tool)] + list(args), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)

    def start(self):
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w",
                  "start", "-o", "-k %s -c listen_addresses='' -c fsync=off" % self.folder)

    def stop(self, mode="fast"):
        """Stops the server; mode 'immediate' is a crash (no shutdown checkpoint)."""
        if os.path.exists(os.path.join(self.data, "postmaster.pid")):
            try:
                self._run("pg_ctl", "-D", self.data, "-m", mode, "-w", "stop")
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
                self._kill()

    def _kill(self):
        try:
            with open(os.path.join(self.data, "postmaster.pid")) as f:
                os.kill(int(f.readline()), signal.SIGKILL)
            time.sleep(0.2)
        except (OSError, ValueError):
            pass

    def remove(self):
        if os.path.isdir(self.folder):
            self.stop("immediate")
            shutil.rmtree(self.folder, True)

    def uri(self, database="postgres", password=None):
        """postgresql:// connection string over the socket folder (a password, when given, is
        one the server ignores: it trusts the socket)."""
        user = USER + (":" + urllib.parse.quote(password, safe="") if password else "")
        return "postgresql://%s@%s/%s" % (user, urllib.parse.quote(self.folder, safe=""),
                                          database)

    def sql(self, statement, database="postgres"):
        """Rows of one statement through psql, as lists of texts."""
        out = subprocess.run(["psql", "-X", "-A", "-t", "-F", "\t", "-h", self.folder, "-U", USER,
                              "-d", database, "-v", "ON_ERROR_STOP=1", "-c", statement],
                             check=True, capture_output=True, timeout=30).stdout.decode()
        return [line.split("\t") for line in out.splitlines() if line]
