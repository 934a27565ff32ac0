"""Checks that the commands of README.md and docs/*.md work as they are written.

A command names the project's programs and files by their paths from the source folder
(scripts/..., tests/...) or below a build folder (build/<name>/...). Every such path must be
there: a source path in the source folder, a build path as the same path below this test's build
folder (the layout below every build folder is the same). `ctest` must be told its build folder
(it finds no tests from the source folder), and the targets that `cmake --build` is asked for must
exist. The commands that make something quickly are run as written, with build/<name> standing
for this build folder and DIR for a new folder. docs/cli.md's examples are run by
tests/cli/test_docs.py, the README's pkg-config line by the install test.

usage: test_doc_commands.py SOURCE_DIR BUILD_DIR
"""

import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

PATH_PREFIXES = ("scripts/", "tests/", "bench/", "build/", "docs/")
PLACEHOLDER = re.compile(r"[<>\[\]*]|\.\.\.|\bDIR\b|\bN\b")
# Commands run as written, and what their run must leave in DIR.
RUNS = {
    "build/test/sim/vmodule --write-samples DIR --fingers 100 --samples 8": lambda folder: len(
        glob.glob(os.path.join(folder, "*.bmp"))) == 800,
}


def commands(markdown):
    """The command lines of a document: lines of its shell and console blocks, and code spans
    in its text that begin with a path of the project (a span of one word may name a file)."""
    found = []
    for lang, body in re.findall(r"```(\w*)\n(.*?)```", markdown, re.S):
        if lang not in ("", "sh", "console"):
            continue
        for line in body.splitlines():
            if lang == "console" or line.startswith("$ "):
                if not line.startswith("$ "):
                    continue
                line = line[2:]
            if not line or line[0].isspace():
                continue  # a continued line or output
            found.append(line.split(" #", 1)[0].strip())
    prose = re.sub(r"```.*?```", "", markdown, flags=re.S)
    for span in re.findall(r"`([^`\n]+)`", prose):
        if span.startswith(PATH_PREFIXES + ("ctest ", "cmake ", "/usr/bin/python3 ", "sudo ")):
            found.append(span)
    return found


def words(command):
    try:
        return shlex.split(command)
    except ValueError:
        return command.split()


def build_path(word, build):
    """The path a build/<name>/... word stands for in this build folder, or None when the word
    names a build folder itself."""
    parts = word.split("/", 2)
    return os.path.join(build, parts[2]) if len(parts) == 3 and parts[2] else None


def check(command, source, build, targets):
    """The problems of one command, as sentences."""
    problems = []
    args = words(command)
    # Leading variable assignments (BUILD_DIR=... scripts/fuzz) are not programs.
    while args and re.match(r"^[A-Z_]+=", args[0]):
        args = args[1:]
    if not args:
        return problems
    if len(args) == 1 and args[0].startswith("build/") and \
            os.path.basename(args[0].rstrip("/")) not in targets:
        return problems  # a folder or file that a run leaves (build/run/tour), not a program
    for word in args:
        if not word.startswith(PATH_PREFIXES) or PLACEHOLDER.search(word):
            continue
        if word.startswith("build/"):
            path = build_path(word, build)
            if path is not None and not os.path.exists(path) and not word.endswith("/"):
                problems.append("%s is not in a build folder (no %s)" % (word, path))
        elif not os.path.exists(os.path.join(source, word)):
            problems.append("%s is not in the source folder" % word)
    program = args[0]
    if program.startswith(PATH_PREFIXES) and not PLACEHOLDER.search(program) and \
            not program.startswith("docs/") and not program.endswith("/"):
        path = build_path(program, build) if program.startswith("build/") else \
            os.path.join(source, program)
        if len(args) > 1 and path is not None and os.path.isfile(path) and \
                not os.access(path, os.X_OK):
            problems.append("%s is not a program" % program)
        if program.startswith(("tests/", "bench/")) and os.path.isdir(os.path.join(source,
                                                                                   program)):
            problems.append("%s is a source folder, not a program" % program)
    if program == "ctest" and "--test-dir" not in args:
        problems.append("ctest without --test-dir finds no tests from the source folder")
    if program == "cmake" and "--target" in args:
        for target in args[args.index("--target") + 1:]:
            if target.startswith("-"):
                break
            if target not in targets:
                problems.append("cmake has no target %s" % target)
    return problems


def run_as_written(command, build):
    """Runs a command of RUNS in a new folder; the problem, or None."""
    with tempfile.TemporaryDirectory(prefix="doc-command-") as work:
        folder = os.path.join(work, "DIR")
        args = [folder if w == "DIR" else w for w in words(command)]
        args[0] = build_path(args[0], build)
        proc = subprocess.run(args, capture_output=True, text=True, timeout=120)
        if proc.returncode != 0:
            return "exit %d: %s" % (proc.returncode, proc.stderr.strip())
        if not RUNS[command](folder):
            return "it did not make what the documentation says"
    return None


def main():
    source, build = sys.argv[1:3]
    listing = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"],
                             capture_output=True, text=True, check=True).stdout
    targets = {line.split(":", 1)[0].rsplit("/", 1)[-1] for line in listing.splitlines()}
    documents = [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))
    failures = checked = 0
    ran = set()
    for document in documents:
        with open(document, encoding="utf-8") as f:
            for command in commands(f.read()):
                checked += 1
                problems = check(command, source, build, targets)
                for written in RUNS:
                    if command == written and written not in ran:
                        ran.add(written)
                        outcome = run_as_written(written, build)
                        if outcome:
                            problems.append("ran it: " + outcome)
                for problem in problems:
                    failures += 1
                    print("FAIL %s: `%s`: %s" % (os.path.relpath(document, source), command,
                                                 problem))
    for written in set(RUNS) - ran:
        failures += 1
        print("FAIL the documents no longer show `%s`" % written)
    print("%d commands checked in %d documents, %d run as written, %d problems" %
          (checked, len(documents), len(ran), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
