"""The manual pages say at least what --help says: every command that `printbench-cli --help`
lists and every option that a program's usage texts name appear in its manual page.

    manual_pages_test.py MAN_DIR PROGRAM...
"""

import os
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*")


def usage_texts(program):
    texts = [subprocess.run([program, "--help"], capture_output=True, text=True,
                            check=True).stdout]
    commands = []
    if os.path.basename(program) == "printbench-cli":
        listing = texts[0].split("commands:\n", 1)[1].split("\n\n", 1)[0]
        commands = [line.split()[0] for line in listing.splitlines() if line.strip()]
        for command in commands:
            texts.append(subprocess.run([program, command, "--help"], capture_output=True,
                                        text=True, check=True).stdout)
    return texts, commands


def main(man_dir, programs):
    failures = 0
    for program in programs:
        name = os.path.basename(program)
        page = os.path.join(man_dir, name + ".1")
        # No hyphenation and no justification, so that every word stays whole on its line.
        shown = subprocess.run(["man", "--nh", "--nj", "-l", page], capture_output=True,
                               text=True, check=True,
                               env=dict(os.environ, MANWIDTH="200")).stdout
        words = set(re.findall(r"[A-Za-z0-9_-]+", shown))
        texts, commands = usage_texts(program)
        options = sorted(set(OPTION.findall("\n".join(texts))) | {"--version"})
        missing = [o for o in options if o not in words]
        missing += ["command " + c for c in commands if c not in words]
        print("%s: %s %d options, %d commands%s" % (
            name, "ok" if not missing else "FAILED", len(options), len(commands),
            "; %s.1 lacks %s" % (name, ", ".join(missing)) if missing else ""))
        failures += bool(missing)
    print("%d passed, %d failed" % (len(programs) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
