#!/bin/sh
# PrintBench's first window beside a one-dialog Qt Widgets program's, on an X server of its own,
# without a session bus and with one (a keyring daemon holding a remembered module password, as
# the program's tests run it). Prints one table row each: median ms of both and their ratio.
#   bench/first_window/first_window_bench.sh BUILD_DIR [--runs N]
build=$(cd "${1:?usage: first_window_bench.sh BUILD_DIR [--runs N]}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench="$build/bench/first_window/first_window_bench"
program="$build/app/PrintBench"
peer="$build/bench/first_window/one_dialog"

display=:$((90 + $$ % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sandbox=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$sandbox"' EXIT
tries=0
until [ -S "/tmp/.X11-unix/X${display#:}" ] || [ $tries -gt 100 ]; do
  tries=$((tries + 1)); sleep 0.1
done
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache" XDG_STATE_HOME="$sandbox/state"
unset VANTOR_VIRTUAL_USB VANTOR_VIRTUAL_UDISK

echo "| session bus | PrintBench (ms) | one dialog (ms) | ratio |"
echo "|---|---|---|---|"
env -u DBUS_SESSION_BUS_ADDRESS "$bench" "$@" --label "none" "$program" "$peer"
# With a bus: the keyring daemon first keeps a module password, so the program has one to load.
"$root/tests/app/with_secret_service.sh" sh -c '
  "$1" "$2" >/dev/null && shift 2 && exec "$@"' sh \
  "$build/bench/first_window/remember_one" "Dev_COM1@FFFFFFFF" \
  "$bench" "$@" --label "keyring daemon, one password remembered" "$program" "$peer"
