"""Runs the examples of docs/cli.md as they are written and compares what they print.

Every ```console block of the "Examples" section is part of one shell session: a line that starts
with "$ " is a command, the lines after it are what it prints (standard output and standard error
together), where "..." in a line stands for any text. The programs come first on the PATH.

usage: test_docs.py <docs/cli.md> <printbench-cli> <vmodule>
"""

import os
import re
import signal
import subprocess
import sys
import tempfile


def examples(markdown):
    """(command, expected lines) pairs of the console blocks in the Examples section."""
    section = markdown.split("\n## Examples\n", 1)[1].split("\n## ", 1)[0]
    steps = []
    for block in re.findall(r"```console\n(.*?)```", section, re.S):
        for line in block.splitlines():
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
    return steps


def matches(expected, actual):
    pattern = "^" + ".*".join(re.escape(part) for part in expected.split("...")) + "$"
    return re.match(pattern, actual) is not None


def main():
    docs, cli, vmodule = sys.argv[1:4]
    with open(docs, encoding="utf-8") as f:
        steps = examples(f.read())
    if len(steps) < 20:
        print("only %d example commands found in %s" % (len(steps), docs))
        return 1
    script = ["set +e"]
    for number, (command, _) in enumerate(steps):
        script.append("printf '@@step %d\\n'" % number)
        script.append("{ " + command + "\n} 2>&1")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("VANTOR_") and k not in ("PRINTBENCH_PASSWORD", "LC_ALL",
                                                         "LC_MESSAGES", "PRINTBENCH_RESULTS")}
    env["LANG"] = "C.UTF-8"
    env["PATH"] = os.pathsep.join([os.path.dirname(os.path.abspath(cli)),
                                   os.path.dirname(os.path.abspath(vmodule)), env["PATH"]])
    env["TMPDIR"] = tempfile.mkdtemp(prefix="cli-docs-", dir="/tmp")
    proc = subprocess.Popen(["/bin/bash", "-c", "\n".join(script)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=180)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)  # a module the examples left running
        except ProcessLookupError:
            pass
        subprocess.run(["rm", "-rf", env["TMPDIR"]])
    parts = re.split(r"^@@step (\d+)\n", out.decode("utf-8", errors="replace"), flags=re.M)
    printed = {int(parts[i]): parts[i + 1].splitlines() for i in range(1, len(parts) - 1, 2)}
    failures = 0
    for number, (command, expected) in enumerate(steps):
        actual = printed.get(number)
        ok = actual is not None and len(actual) == len(expected) and all(
            matches(e, a) for e, a in zip(expected, actual))
        if not ok:
            failures += 1
            print("FAIL $ %s\n  expected: %r\n  printed:  %r" % (command, expected, actual))
    print("%d of %d example commands printed what the documentation shows" %
          (len(steps) - failures, len(steps)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
