#!/bin/sh
# Runs a test program in a private D-Bus session in which a keyring daemon serves the secret
# service, with its keyring in a temporary folder that is removed afterwards.
#   with_secret_service.sh PROGRAM [ARGUMENTS...]
# When the daemon cannot start, the program still runs with PRINTBENCH_NO_SECRET_SERVICE set to
# the reason (its secret-service cases skip), and a passing run ends with exit code 77 (skipped).
if [ -z "$PRINTBENCH_SECRET_SESSION" ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "SKIPPED: dbus-run-session is not installed"
    PRINTBENCH_NO_SECRET_SERVICE="dbus-run-session is not installed" "$@" || exit $?
    exit 77
  fi
  PRINTBENCH_SECRET_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

keyring_home=$(mktemp -d) || exit 1
trap 'rm -rf "$keyring_home"' EXIT
mkdir -m 0700 "$keyring_home/data" "$keyring_home/runtime"
export HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data"
export XDG_RUNTIME_DIR="$keyring_home/runtime"

# True once the daemon owns the service's name (asked without activating another one).
service_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}

reason=""
if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  reason="gnome-keyring-daemon is not installed"
elif ! started=$(printf 'bench-keyring' |
                 gnome-keyring-daemon --unlock --components=secrets 2>&1); then
  reason="gnome-keyring-daemon did not start: $started"
else
  # The daemon forks and claims its name shortly after; give it up to 10 s.
  tries=0
  until service_owned; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      reason="the keyring daemon did not take the secret service's name on the session bus"
      break
    fi
    sleep 0.1
  done
fi

if [ -n "$reason" ]; then
  echo "SKIPPED: $reason"
  PRINTBENCH_NO_SECRET_SERVICE="$reason" "$@" || exit $?
  exit 77
fi
"$@"
