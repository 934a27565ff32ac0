# The plots part installed beside the station's CLI: the same evaluation now draws the plots.
in_root "apt-get install -y -q $debs/printbench-plots_*.deb >>/root/apt.log"
as_user '
vmodule --usb usb.sock >vmodule.log 2>&1 &
until [ -S usb.sock ]; do sleep 0.1; done
VANTOR_VIRTUAL_USB=$HOME/usb.sock printbench-cli evaluate --usb 0 --folder samples \
  --out report-plots 2>evaluate-plots.err >/dev/null
sed "/about 0 s left/d" evaluate-plots.err
ls report-plots
kill %1 && wait
'
report="$system/home/bench/report-plots"
for plot in det.png histogram.png rates.png; do
  [[ -s "$report/$plot" ]] || fail "no $plot with printbench-plots installed"
  grep -q "src=\"$plot\"" "$report/report.html" || fail "report.html does not show $plot"
done
! grep -q -e "plots skipped" -e XDG_RUNTIME_DIR "$system/home/bench/evaluate-plots.err" ||
  fail "evaluate with the plots program installed says more than its progress"
