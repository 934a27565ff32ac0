# The Python package as a user gets it: installed with apt beside the library and the virtual
# module, it imports and says its version, and the installed enroll-and-search example runs
# against a virtual module over virtual USB, as the ordinary user.
in_root "apt-get install -y -q $debs/libvantorapiex2_*.deb $debs/vmodule_*.deb \
  $debs/python3-vantorapiex_*.deb >>/root/apt.log"
as_user '
python3 -c "import vantorapiex; print(vantorapiex.__version__)" >python-version.out
cat python-version.out
vmodule --usb usb.sock --control control.sock >vmodule.log 2>&1 &
until [ -S usb.sock ] && [ -S control.sock ]; do sleep 0.1; done
python3 -c "import socket; s = socket.socket(socket.AF_UNIX); s.connect(\"control.sock\");
s.sendall(b\"place 1\n\"); print(s.recv(64).decode().strip())"
VANTOR_VIRTUAL_USB=$HOME/usb.sock python3 \
  /usr/share/doc/python3-vantorapiex/examples/enroll_and_search.py --module usb:0 >enroll.out
cat enroll.out
kill %1 && wait
'
home="$system/home/bench"
installed="$(chroot "$system" dpkg-query -W -f='${Version}' python3-vantorapiex)"
[[ "$(cat "$home/python-version.out")" == "$installed" ]] ||
  fail "vantorapiex.__version__ is $(cat "$home/python-version.out"), the package $installed"
grep -q "^enrolled at page 0$" "$home/enroll.out" && grep -q "^found at page 0, " "$home/enroll.out" ||
  fail "the enroll-and-search example did not find the finger it enrolled"
