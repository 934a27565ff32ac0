# The desktop program as a new user runs it: PrintBench from /usr/bin under Xvfb opens a virtual
# module, captures, enrolls at page 5, writes its settings anew (Ctrl+7) and stores a sensor type;
# started again it has that sensor type and lists the template. A small driver loaded with
# LD_PRELOAD clicks the buttons (desktop/desktop_driver.cpp, built here against the system's Qt).
# The module has 376 pages: a library without an index table, whose page list PrintBench keeps
# itself in FGTemplate.dat.
driver_source="$here/desktop/desktop_driver.cpp"
driver="$cache/desktop_driver.so"
# shellcheck disable=SC2046
g++ -shared -fPIC -std=c++17 -O1 -o "$driver" "$driver_source" $(pkg-config --cflags --libs Qt6Widgets) ||
  fail "cannot build the desktop driver (needs qt6-base-dev)"
install -m 0644 "$driver" "$system/usr/local/lib/printbench-desktop-driver.so"

in_root "apt-get install -y -q $debs/printbench_*.deb xvfb xauth >>/root/apt.log"
as_user '
vmodule --usb usb.sock --control control.sock --state module.state --capacity 376 >vmodule-desktop.log 2>&1 &
until [ -S control.sock ]; do sleep 0.1; done
vmodule --tell control.sock auto on
export VANTOR_VIRTUAL_USB=$HOME/usb.sock LD_PRELOAD=/usr/local/lib/printbench-desktop-driver.so
PRINTBENCH_DRIVE=first PRINTBENCH_DRIVE_OUT=$HOME/first.txt timeout 120 xvfb-run -a PrintBench >printbench-first.log 2>&1
cat first.txt
PRINTBENCH_DRIVE=second PRINTBENCH_DRIVE_OUT=$HOME/second.txt timeout 120 xvfb-run -a PrintBench >printbench-second.log 2>&1
cat second.txt
unset LD_PRELOAD
find .config/PrintBench .cache/PrintBench .local/share/PrintBench -type f 2>/dev/null | sort
cat .config/PrintBench/info.ini
kill %1 && wait
'
home="$system/home/bench"
[[ $(tail -1 "$home/first.txt") == done ]] || fail "the first run: $(tail -1 "$home/first.txt")"
[[ $(tail -1 "$home/second.txt") == done ]] || fail "the second run: $(tail -1 "$home/second.txt")"
grep -q "^capture: Capture Success" "$home/first.txt" || fail "no capture"
grep -q "^enroll: Success to enroll" "$home/first.txt" || fail "no enrollment"
grep -q "^sensor type: TYPE2 (3)" "$home/second.txt" || fail "the restart lost the sensor type"
grep -q "^template list: 5$" "$home/second.txt" || fail "the restart lists no template 5"
grep -q "^SensorType=3" "$home/.config/PrintBench/info.ini" || fail "no settings in ~/.config/PrintBench"
[[ -s "$home/.local/share/PrintBench/FGTemplate.dat" ]] || fail "no FGTemplate.dat in ~/.local/share/PrintBench"
