"""The lines the udev rule gets for the modules given at configuration, and the refusal of
malformed ids and vendor names (the configuration stops instead of writing a rule that
matches something else or nothing).

    udev_rules_test.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

USB = ('SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="%s", '
       'ATTR{idProduct}=="%s", TAG+="uaccess"')
SG = 'SUBSYSTEM=="scsi_generic", SUBSYSTEMS=="scsi", ATTRS{vendor}=="%s", TAG+="uaccess"'

# (USB ids, UDisk vendors, expected lines or None for a refusal)
CASES = [
    ("", "", ["# (no modules built in; add them as shown above)"]),
    ("0483:5720", "", [USB % ("0483", "5720")]),
    ("1A2B:00fF, 0483:5720", "", [USB % ("1a2b", "00ff"), USB % ("0483", "5720")]),
    ("", "ACME", [SG % "ACME    "]),
    ("", "Vendor12,A B", [SG % "Vendor12", SG % "A B     "]),
    ("0483:5720", "ACME", [USB % ("0483", "5720"), SG % "ACME    "]),
    ("483:5720", "", None),
    ("0483-5720", "", None),
    ("0483:57201", "", None),
    ("g483:5720", "", None),
    ("", "TOOLONGNAME", None),
    ("", "AC*", None),
    ("", 'AC"ME', None),
    ("", "AC[ME", None),
    ("", "ACME,,OTHER", None),
]


def main(source):
    functions = os.path.join(source, "packaging", "udev", "udev_rules.cmake")
    case_script = os.path.join(source, "tests", "packages", "udev_rules_case.cmake")
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for number, (usb, vendors, wanted) in enumerate(CASES):
            output = os.path.join(work, "case%d" % number)
            proc = subprocess.run(["cmake", "-DFUNCTIONS=" + functions, "-DUSB_IDS=" + usb,
                                   "-DUDISK_VENDORS=" + vendors, "-DOUTPUT=" + output,
                                   "-P", case_script], capture_output=True, text=True)
            if wanted is None:
                ok = proc.returncode != 0 and "udev rule:" in proc.stderr
                got = proc.stderr.strip().splitlines()[1:2]
            else:
                got = open(output).read().splitlines() if proc.returncode == 0 else proc.stderr
                ok = got == wanted
            print("%s: %r %r -> %s" % ("ok" if ok else "FAILED", usb, vendors, got))
            failures += not ok
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
