"""printbench-cli's one-shot commands against a plain C program that sends the same frames.

Each pair runs in one hyperfine call (no shell, warm-up runs first), against one virtual module
process on a USB socket: `printbench-cli --version` / `plain_oneshot version`, `ports` /
`plain_oneshot ports` and `count --usb 0` / `plain_oneshot count`. The table gives the mean
times and the ratio CLI / plain; the target is at most 1.2.

usage: oneshot_bench.py BUILD_DIR [--runs N] [--cli PROGRAM]

--cli times another printbench-cli (an older build, say) against the same plain program.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TARGET_RATIO = 1.2
DEFAULT_RUNS = 300
WARMUP_RUNS = 20


def start_module(vmodule, folder):
    socket = os.path.join(folder, "usb.sock")
    proc = subprocess.Popen([vmodule, "--usb", socket], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if proc.stdout.readline().strip() != b"ready":
        proc.kill()
        sys.exit("oneshot_bench: vmodule did not start")
    return proc, socket


def timed_pair(cli_args, plain_args, env, runs, folder):
    out = os.path.join(folder, "pair.json")
    subprocess.run(["hyperfine", "-N", "--warmup", str(WARMUP_RUNS), "--runs", str(runs),
                    "--export-json", out, "--style", "none", cli_args, plain_args],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        results = json.load(f)["results"]
    return [(r["mean"] * 1000, r["stddev"] * 1000) for r in results]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else DEFAULT_RUNS
    cli = os.path.join(build, "cli", "printbench-cli")
    if "--cli" in sys.argv:
        cli = os.path.abspath(sys.argv[sys.argv.index("--cli") + 1])
    plain = os.path.join(build, "bench", "oneshot", "plain_oneshot")
    vmodule = os.path.join(build, "sim", "vmodule")
    if not shutil.which("hyperfine"):
        sys.exit("oneshot_bench: needs hyperfine (scripts/install-deps)")
    folder = tempfile.mkdtemp(prefix="oneshot-")
    module, socket = start_module(vmodule, folder)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VANTOR_")}
    env.update(VANTOR_VIRTUAL_USB=socket, XDG_CACHE_HOME=os.path.join(folder, "cache"))
    cases = [("--version", cli + " --version", plain + " version"),
             ("ports", cli + " ports", plain + " ports"),
             ("count --usb 0", cli + " count --usb 0", plain + " count")]
    rows, worst = [], 0.0
    try:
        for name, cli_command, plain_command in cases:
            (cli_ms, cli_sd), (plain_ms, plain_sd) = timed_pair(cli_command, plain_command, env,
                                                                runs, folder)
            ratio = cli_ms / plain_ms
            worst = max(worst, ratio)
            rows.append("| `%s` | %.2f ± %.2f | %.2f ± %.2f | %.2f |" %
                        (name, cli_ms, cli_sd, plain_ms, plain_sd, ratio))
    finally:
        module.terminate()
        module.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)
    print("%s: %d runs each, %s" % (cli, runs, time.strftime("%Y-%m-%d")))
    print("| command | printbench-cli (ms) | plain C (ms) | ratio |")
    print("|---|---|---|---|")
    print("\n".join(rows))
    print("worst ratio %.2f (target at most %.1f): %s" %
          (worst, TARGET_RATIO, "met" if worst <= TARGET_RATIO else "NOT met"))
    return 0 if worst <= TARGET_RATIO else 1


if __name__ == "__main__":
    sys.exit(main())
