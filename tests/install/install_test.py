"""Installs the build into a temporary prefix and uses it as a user and an integrator would.

Stage 1 installs (`cmake --install --prefix`) and copies what stage 2 needs out of the trees.
Stage 2 runs in a private mount namespace in which the build folder and the source folder are
hidden under empty file systems, so that nothing installed can reach back into them: the
installed programs report their versions and count the templates of a vmodule process started
from the prefix; a C program built with `pkg-config --cflags --libs VantorAPIEx` and a CMake
project built with `find_package(VantorAPIEx)` check the module password and read the count;
a copy of the prefix moved elsewhere still runs. The README's pkg-config line is run as it is
written. Where the system refuses the namespace, the test says why and exits SKIPPED.

    install_test.py BUILD_DIR SOURCE_DIR VERSION "CONSUMER_FLAGS" WITH_APP(0|1)
"""

import glob
import json
import re
import os
import select
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile

# CTest's SKIP_RETURN_CODE for this test.
SKIPPED = 77


def run(args, env=None, check=True, cwd=None):
    proc = subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True, timeout=300)
    if check and proc.returncode != 0:
        raise AssertionError("%s: exit %d\n%s%s" % (" ".join(args), proc.returncode, proc.stdout,
                                                    proc.stderr))
    return proc


def expect(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok:", message)


def readme_pkg_config_line(source):
    """The README's command that builds a C program through pkg-config."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        for block in re.findall(r"```sh\n(.*?)```", f.read(), re.S):
            for line in block.splitlines():
                if line.startswith("cc ") and "pkg-config" in line:
                    return line
    raise AssertionError("README.md shows no cc line with pkg-config")


def stage1(build, source, version, flags, with_app):
    # Root gets a mount namespace directly; anyone else through a user namespace.
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare[1:1] = ["--user", "--map-root-user"]
    probe = subprocess.run(unshare + ["true"], capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        print("SKIP: no mount namespace here (%s: %s)" % (" ".join(unshare),
                                                          probe.stderr.strip()))
        return SKIPPED
    work = tempfile.mkdtemp(prefix="printbench-install-")
    prefix = os.path.join(work, "prefix")
    run(["cmake", "--install", build, "--prefix", prefix])
    shutil.copytree(os.path.join(source, "examples", "c"), os.path.join(work, "consumer"))
    # The README's line runs from a source folder: a copy of the part of it that the line uses.
    shutil.copytree(os.path.join(source, "examples", "c"),
                    os.path.join(work, "source", "examples", "c"))
    with open(os.path.join(work, "readme-cc.txt"), "w", encoding="utf-8") as f:
        f.write(readme_pkg_config_line(source))
    script = os.path.join(work, "install_test.py")
    shutil.copy(__file__, script)
    proc = subprocess.run(unshare + [sys.executable, script, "--stage2", work, build, source,
                                     version, flags, with_app], cwd=work, timeout=600)
    if proc.returncode == 0:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("left for inspection:", work)
    return proc.returncode


def hide(folder):
    run(["mount", "-t", "tmpfs", "-o", "size=1m", "hidden", folder])


class Vmodule:
    def __init__(self, binary, work):
        self.usb = os.path.join(work, "usb.sock")
        self.control = os.path.join(work, "control.sock")
        self.proc = subprocess.Popen([binary, "--usb", self.usb, "--control", self.control],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 15.0)
        line = self.proc.stdout.readline() if ready else b""
        if line.strip() != b"ready":
            self.proc.kill()
            raise AssertionError("installed vmodule did not start: %r %r" %
                                 (line, self.proc.stderr.read()))

    def ctl(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5.0)
            s.connect(self.control)
            s.sendall(line.encode() + b"\n")
            reply = s.makefile().readline().strip()
        expect(reply.startswith("ok"), "vmodule control '%s' answered %r" % (line, reply))

    def stop(self):
        self.proc.terminate()
        self.proc.communicate(timeout=10)


def runpath(binary):
    dynamic = run(["readelf", "-d", binary]).stdout
    for line in dynamic.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            return line.split("[", 1)[1].rstrip("]").split(":")
    return []


def check_consumer_output(name, proc):
    lines = proc.stdout.splitlines()
    expect(proc.returncode == 0, "%s ran (exit %d): %r %r" % (name, proc.returncode,
                                                              proc.stdout, proc.stderr))
    expect("password check: 0 Execute success" in lines, "%s: the right password is taken" % name)
    expect("wrong password: 19 Password error" in lines, "%s: a wrong one is refused" % name)
    expect("templates: 1" in lines, "%s: the count is that of the module (1)" % name)


def stage2(work, build, source, version, flags, with_app):
    hide(build)
    hide(source)
    expect(not os.path.exists(os.path.join(build, "CMakeCache.txt")) and
           not os.path.exists(os.path.join(source, "CMakeLists.txt")),
           "the build and source folders are out of reach")
    prefix = os.path.join(work, "prefix")
    bin_dir = os.path.join(prefix, "bin")
    programs = ["printbench-cli", "vmodule"] + (["PrintBench"] if with_app == "1" else [])

    # The installed layout.
    pc = glob.glob(os.path.join(prefix, "lib*", "**", "pkgconfig", "VantorAPIEx.pc"),
                   recursive=True)
    expect(len(pc) == 1, "one pkg-config file: %s" % pc)
    libdir = os.path.dirname(os.path.dirname(pc[0]))
    library = os.path.join(libdir, "libVantorAPIEx.so")
    expect(os.path.realpath(library) == os.path.realpath(library + ".2") and
           os.path.realpath(library).endswith(".so.%s.0" % version),
           "libVantorAPIEx.so -> .so.2 -> .so.%s.0" % version)
    wanted = ["include/VantorAPIEx.h",
              os.path.relpath(libdir, prefix) + "/cmake/VantorAPIEx/VantorAPIExConfig.cmake",
              "lib/udev/rules.d/70-libvantorapiex2.rules",
              "share/man/man1/printbench-cli.1.gz", "share/man/man1/vmodule.1.gz",
              "share/doc/libvantorapiex2/copyright", "share/doc/printbench-cli/cli.md"]
    if with_app == "1":
        wanted += ["share/man/man1/PrintBench.1.gz", "share/applications/printbench.desktop",
                   "share/icons/hicolor/64x64/apps/printbench.png"]
    missing = [f for f in wanted if not os.path.isfile(os.path.join(prefix, f))]
    expect(not missing, "installed files present (missing: %s)" % missing)
    for page in glob.glob(os.path.join(prefix, "share/man/man1/*.1.gz")):
        proc = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        expect(proc.stderr == "" and "SYNOPSIS" in proc.stdout,
               "%s renders without warnings %r" % (os.path.basename(page), proc.stderr))

    # The programs: versions, and a library path relative to themselves (vmodule needs none).
    for name in programs:
        proc = run([os.path.join(bin_dir, name), "--version"])
        expect(proc.stdout == "%s %s\n" % (name, version), "%s --version: %r" %
               (name, proc.stdout))
        paths = runpath(os.path.join(bin_dir, name))
        if name == "vmodule":
            expect(paths == [], "vmodule has no RUNPATH: %s" % paths)
        else:
            expect(paths and all(p.startswith("$ORIGIN") for p in paths),
                   "%s finds the library relative to itself: %s" % (name, paths))

    module = Vmodule(os.path.join(bin_dir, "vmodule"), work)
    try:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("VANTOR_") and k != "PRINTBENCH_PASSWORD"}
        env.update(VANTOR_VIRTUAL_USB=module.usb, LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        cli = os.path.join(bin_dir, "printbench-cli")
        module.ctl("place 4")
        run([cli, "--json", "enroll", "--page", "7", "--presses", "6"], env=env)
        module.ctl("lift")

        def count(binary):
            reply = json.loads(run([binary, "--json", "count"], env=env).stdout)
            return reply.get("count")
        expect(count(cli) == 1, "installed printbench-cli counts the enrolled template")

        # A C program through pkg-config.
        pc_env = dict(env, PKG_CONFIG_PATH=os.path.dirname(pc[0]))
        pc_flags = run(["pkg-config", "--cflags", "--libs", "VantorAPIEx"], env=pc_env).stdout
        expect(build not in pc_flags and source not in pc_flags,
               "pkg-config names only the prefix: %s" % pc_flags.strip())
        consumer_c = os.path.join(work, "consumer-pkg-config")
        run(["cc", "-std=c89", "-pedantic", "-Wall", "-Werror",
             os.path.join(work, "consumer", "consumer.c"), "-o", consumer_c] +
            shlex.split(flags) + shlex.split(pc_flags), env=pc_env)
        check_consumer_output("pkg-config consumer",
                              run([consumer_c], env=dict(env, LD_LIBRARY_PATH=libdir),
                                  check=False))

        # The README's line, as written, from the source folder. A sanitized library needs its
        # runtime in the program too: a cc first on the PATH adds this build's flags.
        with open(os.path.join(work, "readme-cc.txt"), encoding="utf-8") as f:
            readme_line = f.read()
        wrapper_dir = os.path.join(work, "cc-wrapper")
        os.makedirs(wrapper_dir)
        with open(os.path.join(wrapper_dir, "cc"), "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\nexec /usr/bin/cc "$@" %s\n' % flags)
        os.chmod(os.path.join(wrapper_dir, "cc"), 0o755)
        readme_source = os.path.join(work, "source")
        run(["/bin/sh", "-c", readme_line], cwd=readme_source,
            env=dict(pc_env, PATH=wrapper_dir + os.pathsep + pc_env["PATH"]))
        # With the library in the loader's path, as ldconfig makes it after a /usr/local install.
        check_consumer_output("README's pkg-config line (%s)" % readme_line,
                              run([os.path.join(readme_source, "consumer")],
                                  env=dict(env, LD_LIBRARY_PATH=libdir), check=False))

        # A CMake project through find_package.
        cmake_build = os.path.join(work, "consumer-cmake")
        run(["cmake", "-S", os.path.join(work, "consumer"), "-B", cmake_build, "-G", "Ninja",
             "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_C_FLAGS=" + flags,
             "-DCMAKE_EXE_LINKER_FLAGS=" + flags], env=env)
        run(["cmake", "--build", cmake_build], env=env)
        check_consumer_output("CMake consumer",
                              run([os.path.join(cmake_build, "consumer")], env=env, check=False))

        # The installed tree moved as a whole keeps working.
        moved = os.path.join(work, "moved")
        shutil.copytree(prefix, moved, symlinks=True)
        shutil.rmtree(prefix)
        moved_cli = os.path.join(moved, "bin", "printbench-cli")
        expect(run([moved_cli, "--version"]).stdout == "printbench-cli %s\n" % version,
               "the moved printbench-cli runs")
        expect(count(moved_cli) == 1, "the moved printbench-cli counts the template")
    finally:
        module.stop()
    print("install test passed")
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "--stage2":
        sys.exit(stage2(*sys.argv[2:]))
    sys.exit(stage1(*sys.argv[1:]))
