"""Station test of 8 fixtures in parallel against the time of one: printbench-cli test with
--usb-port given 8 times, each fixture a virtual module process of its own on a virtual USB
socket, beside the same test on one of them. Reports the best of a few rounds of each and their
ratio; the target is at most 1.3 x the time of one fixture (exit status 1 when missed).

usage: station_bench.py <printbench-cli> <vmodule> [--rounds N]
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

FIXTURES = 8
TARGET_RATIO = 1.3


def control(path, line):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.sendall(line.encode() + b"\n")
        s.recv(200)


def main():
    cli, vmodule = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 5
    folder = tempfile.mkdtemp(prefix="station-bench-", dir="/tmp")
    modules, sockets = [], []
    try:
        for i in range(FIXTURES):
            usb = os.path.join(folder, "m%d.sock" % i)
            ctl = os.path.join(folder, "m%d.control" % i)
            proc = subprocess.Popen([vmodule, "--usb", usb, "--control", ctl],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            modules.append(proc)
            if proc.stdout.readline().strip() != b"ready":
                raise RuntimeError("vmodule did not start")
            control(ctl, "place %d" % (i + 1))
            sockets.append(usb)
        env = {k: v for k, v in os.environ.items() if not k.startswith("VANTOR_")}
        env.update(VANTOR_VIRTUAL_USB=":".join(sockets), XDG_CACHE_HOME=folder, LANG="C.UTF-8",
                   XDG_DATA_HOME=os.path.join(folder, "data"))  # each run recorded there
        env.pop("PRINTBENCH_RESULTS", None)

        def best(ports):
            times = []
            for _ in range(rounds):
                args = [cli, "test", "--timeout", "5"]
                for port in ports:
                    args += ["--usb-port", port]
                start = time.monotonic()
                done = subprocess.run(args, env=env, capture_output=True)
                times.append(time.monotonic() - start)
                if done.returncode != 0:
                    raise RuntimeError("the station test failed: %r" % done)
            return min(times)

        # A single --usb-port is one fixture in this process; two or more run as processes of
        # their own, so the single fixture is measured the same way: through the parallel path
        # with the one fixture given twice would test it twice, so it runs on its own.
        one = best(sockets[:1])
        eight = best(sockets)
        ratio = eight / one
        print("station test, virtual USB fixtures, best of %d rounds" % rounds)
        print("  1 fixture    %7.3f s" % one)
        print("  %d fixtures   %7.3f s   %.2f x the time of one (target at most %.1f x)"
              % (FIXTURES, eight, ratio, TARGET_RATIO))
        print("  load average %.2f, %d processors" % (os.getloadavg()[0], os.cpu_count()))
        return 0 if ratio <= TARGET_RATIO else 1
    finally:
        for proc in modules:
            proc.terminate()
            proc.wait()
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    sys.exit(main())
