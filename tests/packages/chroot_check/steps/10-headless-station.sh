# A production station: the library and printbench-cli alone (no plots, no desktop). Counts what
# they add to minbase, then evaluates a sample folder that an installed tool makes, over a
# virtual module, as an ordinary user.
# Most packages the station may add to minbase.
station_package_limit=15

in_root "dpkg-query -W -f '\${Package} \${Installed-Size}\n' | sort > /root/before"
in_root "apt-get install -y -q $debs/libvantorapiex2_*.deb $debs/printbench-cli_*.deb >/root/apt.log"
in_root "dpkg-query -W -f '\${Package} \${Installed-Size}\n' | sort > /root/after"
added=$(comm -13 "$system/root/before" "$system/root/after")
count=$(wc -l <<<"$added")
kib=$(awk '{ sum += $2 } END { print sum }' <<<"$added")
show "headless station: $count packages beyond minbase, $((kib / 1024)) MiB installed:" \
  $(cut -d' ' -f1 <<<"$added")
((count <= station_package_limit)) || fail "the station adds $count packages (at most $station_package_limit)"

in_root "printbench-cli --version"
in_root "! ldd /usr/bin/printbench-cli | grep -i qt"
in_root "! command -v printbench-plots"

# The virtual module stands in for the station's module (it needs no other package).
in_root "apt-get install -y -q $debs/vmodule_*.deb >>/root/apt.log"
as_user '
vmodule --write-samples samples --fingers 6 --samples 4
vmodule --usb usb.sock >vmodule.log 2>&1 &
until [ -S usb.sock ]; do sleep 0.1; done
export VANTOR_VIRTUAL_USB=$HOME/usb.sock
printbench-cli count --usb 0
printbench-cli evaluate --usb 0 --folder samples --out report 2>evaluate.err
sed "/about 0 s left/d" evaluate.err
ls report
printbench-cli evaluate --usb 0 --folder samples --results postgresql://127.0.0.1:9/none \
  2>&1 >/dev/null | sed "/about 0 s left/d" | tee evaluate-server.err
kill %1 && wait
printbench-cli results list
'
report="$system/home/bench/report"
err="$system/home/bench/evaluate.err"
[[ -s "$report/scores.csv" && -s "$report/summary.json" && -s "$report/report.html" ]] ||
  fail "the report lacks scores.csv, summary.json or report.html"
! ls "$report"/*.png >/dev/null 2>&1 || fail "plots without the plots program"
! grep -q "<img" "$report/report.html" || fail "report.html shows images that were not drawn"
[[ $(grep -c "plots skipped: printbench-plots is not installed" "$err") -eq 1 ]] ||
  fail "no single line saying that the plots were skipped"
! grep -q XDG_RUNTIME_DIR "$err" || fail "Qt's session messages in evaluate's output"
grep -q "evaluate" <(as_user "printbench-cli results list" 2>/dev/null) ||
  fail "the evaluation was not recorded in the station's results file"
grep -q "install libpq5" "$system/home/bench/evaluate-server.err" ||
  fail "a results server without libpq5 does not say what to install"
