"""Builds the Debian packages with scripts/package and checks what they hold.

Each package must hold its files (dpkg-deb --contents), depend on what it needs (the project's
own packages at exactly this version, the rest computed from the binaries; printbench-cli on no
Qt library) and pass lintian without errors; the desktop entry must pass desktop-file-validate
and the AppStream metainfo appstreamcli validate; programs installed to the system's library
folder carry no RUNPATH; every program and the library have their debugging symbols in a -dbgsym
package; the installed documents' links lead to installed files; the plots program draws a
report folder. Then the packages are built a second time from a copy of the sources in another
folder, and both builds must give the same bytes.

    deb_check.py SOURCE_DIR WORK_DIR VERSION WITH_APP(0|1)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

LIBDIR = "usr/lib/x86_64-linux-gnu"


def expected(version):
    so = "%s/libVantorAPIEx.so" % LIBDIR
    return {
        "libvantorapiex2": {
            "files": [so + ".2", "%s.%s.0" % (so, version),
                      "usr/lib/udev/rules.d/70-libvantorapiex2.rules",
                      "usr/share/doc/libvantorapiex2/copyright",
                      "usr/share/doc/libvantorapiex2/changelog.gz"],
            "depends": ["libusb-1.0-0", "libxcb1", "libc6"],
            "absent": [so, "usr/include/VantorAPIEx.h"],
            "control": {"Multi-Arch": "same"},
            "scripts": ["shlibs", "symbols", "triggers"],
        },
        "libvantorapiex-dev": {
            "files": [so, "usr/include/VantorAPIEx.h", LIBDIR + "/pkgconfig/VantorAPIEx.pc",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExConfig.cmake",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExConfigVersion.cmake",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExTargets.cmake",
                      "usr/share/doc/libvantorapiex-dev/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version],
            "absent": [so + ".2"],
            "control": {"Multi-Arch": "same"},
        },
        "printbench": {
            "files": ["usr/bin/PrintBench", "usr/share/applications/printbench.desktop",
                      "usr/share/icons/hicolor/64x64/apps/printbench.png",
                      "usr/share/man/man1/PrintBench.1.gz",
                      "usr/share/metainfo/local.printbench.PrintBench.metainfo.xml",
                      "usr/share/doc/printbench/copyright",
                      "usr/share/doc/printbench/printbench.md"],
            "depends": ["libvantorapiex2 (= %s)" % version, "libqt6widgets6", "libsecret-1-0"],
            "not_depends": ["qt6-qpa-plugins"],
            "control": {"Recommends": "fonts-liberation2, fonts-wqy-microhei"},
            "absent": ["usr/bin/PrintBenchTour", "usr/bin/printbench-plots"],
        },
        "printbench-cli": {
            "files": ["usr/bin/printbench-cli", "usr/share/man/man1/printbench-cli.1.gz",
                      "usr/share/doc/printbench-cli/copyright",
                      "usr/share/doc/printbench-cli/cli.md",
                      "usr/share/doc/printbench-cli/evaluate.md"],
            "depends": ["libvantorapiex2 (= %s)" % version, "libc6", "libsqlite3-0 (>= 3.37)"],
            "not_depends": ["qt", "printbench-plots", "libpq"],
            "control": {"Suggests": "printbench-plots, libpq5"},
            "absent": ["usr/bin/printbench-plots"],
        },
        "printbench-plots": {
            "files": ["usr/bin/printbench-plots", "usr/share/man/man1/printbench-plots.1.gz",
                      "usr/share/doc/printbench-plots/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version, "libqt6charts6", "libc6"],
            "absent": [],
        },
        "vmodule": {
            "files": ["usr/bin/vmodule", "usr/share/man/man1/vmodule.1.gz",
                      "usr/share/doc/vmodule/copyright"],
            "depends": ["libc6"],
            "absent": [],
        },
        "python3-vantorapiex": {
            "files": ["usr/lib/python3/dist-packages/vantorapiex/__init__.py",
                      "usr/lib/python3/dist-packages/vantorapiex/native.py",
                      "usr/lib/python3/dist-packages/vantorapiex/py.typed",
                      "usr/lib/python3/dist-packages/vantorapiex/testing/__init__.py",
                      "usr/lib/python3/dist-packages/vantorapiex-%s.dist-info/entry_points.txt"
                      % version,
                      "usr/share/doc/python3-vantorapiex/python.md",
                      "usr/share/doc/python3-vantorapiex/api/vantorapiex.html",
                      "usr/share/doc/python3-vantorapiex/examples/enroll_and_search.py",
                      "usr/share/doc/python3-vantorapiex/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version, "python3 (>= 3.11)"],
            "absent": [so + ".2"],
            "architecture": "all",
        },
    }


# Programs and the library whose debugging symbols go into the -dbgsym package of theirs.
DEBUG_SYMBOLS = {"libvantorapiex2": "%s/libVantorAPIEx.so.2" % LIBDIR,
                 "printbench": "usr/bin/PrintBench", "printbench-cli": "usr/bin/printbench-cli",
                 "printbench-plots": "usr/bin/printbench-plots", "vmodule": "usr/bin/vmodule"}

MARKDOWN_LINK = re.compile(r"\]\(([^)\s]+)\)")


def output(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


failures = []


def expect(condition, message):
    print(("ok: " if condition else "FAILED: ") + message)
    if not condition:
        failures.append(message)


def build_packages(source, work, out, env=None):
    env = dict(env or os.environ, BUILD_DIR=os.path.join(work, "build"),
               PACKAGE_JOBS=os.environ.get("PACKAGE_JOBS", "4"))
    subprocess.run([os.path.join(source, "scripts", "package"), out], check=True, env=env)
    return {os.path.basename(d).split("_")[0]: d
            for d in glob.glob(os.path.join(out, "*.deb")) + glob.glob(os.path.join(out, "*.ddeb"))}


def paths_of(deb):
    listing = output(["dpkg-deb", "--contents", deb])
    # "perms owner size date time ./path [-> target]"
    return {line.split(None, 5)[5].split(" -> ")[0].lstrip("./")
            for line in listing.splitlines()}


def check_package(name, rules, deb, version, tree):
    architecture = rules.get("architecture", "amd64")
    expect(os.path.basename(deb) == "%s_%s_%s.deb" % (name, version, architecture),
           "file name %s" % os.path.basename(deb))
    paths = paths_of(deb)
    missing = [f for f in rules["files"] if f not in paths]
    expect(not missing, "%s holds its files (missing: %s)" % (name, missing))
    extra = [f for f in rules["absent"] if f in paths]
    expect(not extra, "%s holds nothing of another package (found: %s)" % (name, extra))
    depends = output(["dpkg-deb", "-f", deb, "Depends"])
    lacking = [d for d in rules["depends"] if d not in depends]
    expect(not lacking and "libasan" not in depends,
           "%s depends on %s: %s" % (name, rules["depends"], depends.strip()))
    if rules.get("not_depends"):
        unwanted = [d for d in rules["not_depends"] if d in depends.lower()]
        expect(not unwanted, "%s depends on none of %s (found: %s)" %
               (name, rules["not_depends"], unwanted))
    for field, value in rules.get("control", {}).items():
        got = output(["dpkg-deb", "-f", deb, field]).strip()
        expect(got == value, "%s %s: %s (want %s)" % (name, field, got, value))
    expect(output(["dpkg-deb", "-f", deb, "Description"]).count("\n") >= 3,
           "%s has a synopsis and a long description" % name)
    control = sorted(m.lstrip("./") for m in output(
        ["sh", "-c", "dpkg-deb --ctrl-tarfile \"$0\" | tar t", deb]).split() if m.strip("./"))
    wanted = sorted(["control", "md5sums"] + rules.get("scripts", []))
    expect(control == wanted, "%s control members %s (want %s: no maintainer scripts)" %
           (name, control, wanted))

    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
    own = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", deb, own], check=True)
    check_files(own)
    shutil.rmtree(own)


def check_files(tree):
    """The programs, the desktop entry and the metainfo of one package's files."""
    for program in glob.glob(os.path.join(tree, "usr", "bin", "*")):
        dynamic = output(["readelf", "-d", program])
        expect("RUNPATH" not in dynamic and "RPATH" not in dynamic,
               "%s has no RUNPATH in the system's library folder" % os.path.basename(program))
        if os.path.basename(program) == "printbench-cli":
            needed = re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic)
            expect(needed and not [n for n in needed if "Qt" in n],
                   "printbench-cli loads no Qt library: %s" % needed)
    for entry in glob.glob(os.path.join(tree, "usr/share/applications/*.desktop")):
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        expect(check.returncode == 0 and not check.stdout.strip(),
               "desktop-file-validate %s: %s" % (os.path.basename(entry), check.stdout.strip()))
    for metainfo in glob.glob(os.path.join(tree, "usr/share/metainfo/*.xml")):
        check = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                               capture_output=True, text=True)
        expect(check.returncode == 0, "appstreamcli validate %s: %s" %
               (os.path.basename(metainfo), (check.stdout + check.stderr).strip()))


def check_debug_symbols(debs, tree):
    """Each stripped program has its debugging symbols, by build ID, in its -dbgsym package."""
    for name, path in DEBUG_SYMBOLS.items():
        if name not in debs:
            continue
        notes = output(["readelf", "-n", os.path.join(tree, path)])
        build_id = re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)
        symbols = debs.get(name + "-dbgsym")
        debug_file = "usr/lib/debug/.build-id/%s/%s.debug" % (build_id[:2], build_id[2:])
        expect(symbols is not None and debug_file in paths_of(symbols),
               "%s-dbgsym holds %s's symbols (%s)" % (name, path, debug_file))
        sections = output(["readelf", "-S", os.path.join(tree, path)])
        expect(".debug_info" not in sections, "%s is stripped" % path)


def check_symbols_file(source, tree):
    """The symbols file names exactly the functions the library exports."""
    exported = {line.split()[-1] for line in output(
        ["nm", "-D", "--defined-only", os.path.join(tree, DEBUG_SYMBOLS["libvantorapiex2"])]
    ).splitlines()}
    with open(os.path.join(source, "packaging", "debian", "symbols")) as f:
        listed = {line.split()[0].split("@")[0] for line in f if line.startswith(" ")}
    expect(exported == listed, "the symbols file lists the exported functions (only in the "
           "library: %s; only in the file: %s)" % (sorted(exported - listed),
                                                   sorted(listed - exported)))


def check_document_links(tree):
    """Relative links of the installed Markdown documents lead to installed files."""
    dead = []
    pages = glob.glob(os.path.join(tree, "usr/share/doc/*/*.md"))
    for page in pages:
        with open(page, encoding="utf-8") as f:
            for target in MARKDOWN_LINK.findall(f.read()):
                target = target.split("#")[0]
                if not target or re.match(r"^[a-z]+:", target):
                    continue
                if not os.path.exists(os.path.join(os.path.dirname(page), target)):
                    dead.append("%s: %s" % (os.path.relpath(page, tree), target))
    expect(pages and not dead, "the links of %d installed documents resolve (dead: %s)" %
           (len(pages), dead))


def check_plots_program(tree):
    """The installed plots program draws a report folder without a display."""
    with tempfile.TemporaryDirectory() as report:
        with open(os.path.join(report, "scores.csv"), "w") as f:
            f.write("kind,first,second,score\n")
            for i in range(20):
                f.write("genuine,%05d0,%05d1,%d\n" % (i, i, 40 + 7 * i))
                f.write("impostor,%05d0,%05d0,%d\n" % (i, i + 1, i % 5))
        with open(os.path.join(report, "summary.json"), "w") as f:
            f.write('{\n  "pass_threshold": 50\n}\n')
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XDG_RUNTIME_DIR")}
        # The access library of the package beside it, as the package depends on it.
        env["LD_LIBRARY_PATH"] = os.path.join(tree, LIBDIR)
        drawn = subprocess.run([os.path.join(tree, "usr/bin/printbench-plots"), report],
                               capture_output=True, text=True, env=env, timeout=120)
        pngs = sorted(glob.glob(os.path.join(report, "*.png")))
        names = {os.path.basename(p) for p in pngs}
        expect(drawn.returncode == 0 and not drawn.stderr and
               {"det.png", "histogram.png", "rates.png"} <= names and
               drawn.stdout.count("\n") == len(pngs),
               "printbench-plots draws a report folder quietly: exit %d, %s, %s" %
               (drawn.returncode, [os.path.basename(p) for p in pngs], drawn.stderr.strip()))


def copy_sources(source, copy):
    """The files of the source tree (tracked, and new ones not ignored), without its history."""
    names = output(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                    "--exclude-standard"]).split("\0")
    for name in filter(None, names):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):
            continue  # deleted but not yet committed
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)


def check_reproducible(source, work, debs):
    """A second build, from a copy of the sources in another folder and with another build
    folder, gives the same bytes. The time stamps are the last commit's."""
    epoch = output(["git", "-C", source, "log", "-1", "--format=%ct"]).strip()
    dates = {line.split()[3] + " " + line.split()[4]
             for line in output(["dpkg-deb", "--contents", debs["libvantorapiex2"]]).splitlines()}
    stamp = output(["date", "-u", "-d", "@" + epoch, "+%Y-%m-%d %H:%M"]).strip()
    expect(dates == {stamp}, "the files carry the last commit's time %s: %s" % (stamp, dates))
    second = os.path.join(work, "second")
    shutil.rmtree(second, ignore_errors=True)
    copy = os.path.join(second, "sources-elsewhere")
    copy_sources(source, copy)
    again = build_packages(copy, second, os.path.join(second, "debs"),
                           dict(os.environ, SOURCE_DATE_EPOCH=epoch))
    expect(sorted(again) == sorted(debs), "the second build makes the same packages")
    differing = []
    for name, deb in sorted(debs.items()):
        if name in again:
            with open(deb, "rb") as a, open(again[name], "rb") as b:
                if a.read() != b.read():
                    differing.append(name)
    expect(not differing, "both builds give the same bytes (differing: %s)" % differing)
    shutil.rmtree(second, ignore_errors=True)


def main(source, work, version, with_app):
    out = os.path.join(work, "debs")
    # A build of its own each time: generated files (moc's) of an earlier configuration would
    # stay, and the packages would not be what a fresh clone gives.
    shutil.rmtree(os.path.join(work, "build"), ignore_errors=True)
    debs = build_packages(source, work, out)
    wanted = expected(version)
    if with_app != "1":
        del wanted["printbench"]
        del wanted["printbench-plots"]
    symbols = [n + "-dbgsym" for n in DEBUG_SYMBOLS if n in wanted]
    expect(sorted(debs) == sorted(list(wanted) + symbols), "the packages %s" % sorted(debs))

    with tempfile.TemporaryDirectory() as tree:
        for name, rules in wanted.items():
            if name in debs:
                check_package(name, rules, debs[name], version, tree)
        check_debug_symbols(debs, tree)
        check_symbols_file(source, tree)
        check_document_links(tree)
        if "printbench-plots" in debs:
            check_plots_program(tree)

    lint = subprocess.run(["lintian", "--allow-root"] + sorted(debs.values()),
                          capture_output=True, text=True)
    print(lint.stdout, end="")
    errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
    expect(lint.returncode in (0, 1) and not errors and "E:" not in lint.stderr,
           "lintian reports no errors (exit %d, %d errors) %s" %
           (lint.returncode, len(errors), lint.stderr.strip()))
    check_reproducible(source, work, debs)
    print("%d checks failed" % len(failures) if failures else "deb check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
