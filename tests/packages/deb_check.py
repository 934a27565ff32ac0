"""Builds the Debian packages with scripts/package and checks what they hold.

Each package must hold its files (dpkg-deb --contents), depend on what it needs (the project's
own packages at exactly this version, the rest computed from the binaries) and pass lintian
without errors; the desktop entry must pass desktop-file-validate, and programs installed to
the system's library folder carry no RUNPATH.

    deb_check.py SOURCE_DIR WORK_DIR VERSION WITH_APP(0|1)
"""

import glob
import os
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
        },
        "libvantorapiex-dev": {
            "files": [so, "usr/include/VantorAPIEx.h", LIBDIR + "/pkgconfig/VantorAPIEx.pc",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExConfig.cmake",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExConfigVersion.cmake",
                      LIBDIR + "/cmake/VantorAPIEx/VantorAPIExTargets.cmake",
                      "usr/share/doc/libvantorapiex-dev/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version],
            "absent": [so + ".2"],
        },
        "printbench": {
            "files": ["usr/bin/PrintBench", "usr/share/applications/printbench.desktop",
                      "usr/share/icons/hicolor/64x64/apps/printbench.png",
                      "usr/share/man/man1/PrintBench.1.gz",
                      "usr/share/doc/printbench/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version, "libqt6widgets6",
                        "qt6-qpa-plugins", "libsecret-1-0"],
            "absent": ["usr/bin/PrintBenchTour"],
        },
        "printbench-cli": {
            "files": ["usr/bin/printbench-cli", "usr/share/man/man1/printbench-cli.1.gz",
                      "usr/share/doc/printbench-cli/copyright"],
            "depends": ["libvantorapiex2 (= %s)" % version, "libc6"],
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


def output(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


failures = []


def expect(condition, message):
    print(("ok: " if condition else "FAILED: ") + message)
    if not condition:
        failures.append(message)


def main(source, work, version, with_app):
    out = os.path.join(work, "debs")
    env = dict(os.environ, BUILD_DIR=os.path.join(work, "build"),
               PACKAGE_JOBS=os.environ.get("PACKAGE_JOBS", "4"))
    subprocess.run([os.path.join(source, "scripts", "package"), out], check=True, env=env)
    wanted = expected(version)
    if with_app != "1":
        del wanted["printbench"]
    debs = {os.path.basename(d).split("_")[0]: d for d in glob.glob(os.path.join(out, "*.deb"))}
    expect(sorted(debs) == sorted(wanted), "the packages %s" % sorted(debs))

    for name, rules in wanted.items():
        deb = debs.get(name)
        if deb is None:
            continue
        architecture = rules.get("architecture", "amd64")
        expect(os.path.basename(deb) == "%s_%s_%s.deb" % (name, version, architecture),
               "file name %s" % os.path.basename(deb))
        listing = output(["dpkg-deb", "--contents", deb])
        # "perms owner size date time ./path [-> target]"
        paths = {line.split(None, 5)[5].split(" -> ")[0].lstrip("./")
                 for line in listing.splitlines()}
        missing = [f for f in rules["files"] if f not in paths]
        expect(not missing, "%s holds its files (missing: %s)" % (name, missing))
        extra = [f for f in rules["absent"] if f in paths]
        expect(not extra, "%s holds nothing of another package (found: %s)" % (name, extra))
        depends = output(["dpkg-deb", "-f", deb, "Depends"])
        lacking = [d for d in rules["depends"] if d not in depends]
        expect(not lacking and "libasan" not in depends,
               "%s depends on %s: %s" % (name, rules["depends"], depends.strip()))
        expect(output(["dpkg-deb", "-f", deb, "Description"]).count("\n") >= 3,
               "%s has a synopsis and a long description" % name)

        with tempfile.TemporaryDirectory() as tree:
            subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
            for program in glob.glob(os.path.join(tree, "usr", "bin", "*")):
                dynamic = output(["readelf", "-d", program])
                expect("RUNPATH" not in dynamic and "RPATH" not in dynamic,
                       "%s has no RUNPATH in the system's library folder" %
                       os.path.basename(program))
            for entry in glob.glob(os.path.join(tree, "usr/share/applications/*.desktop")):
                check = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                       text=True)
                expect(check.returncode == 0 and not check.stdout.strip(),
                       "desktop-file-validate %s: %s" % (os.path.basename(entry),
                                                        check.stdout.strip()))

    lint = subprocess.run(["lintian", "--allow-root"] + sorted(debs.values()),
                          capture_output=True, text=True)
    print(lint.stdout, end="")
    errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
    expect(lint.returncode in (0, 1) and not errors and "E:" not in lint.stderr,
           "lintian reports no errors (exit %d, %d errors) %s" %
           (lint.returncode, len(errors), lint.stderr.strip()))
    print("%d checks failed" % len(failures) if failures else "deb check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
