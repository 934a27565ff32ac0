#!/bin/sh
# Runs a test program in a private D-Bus session in which a keyring daemon serves the secret
# service, with its keyring in a temporary folder that is removed afterwards.
#   with_secret_service.sh PROGRAM [ARGUMENTS...]
# When the daemon cannot start, the program still runs with PRINTBENCH_NO_SECRET_SERVICE set to
# the reason (its secret-service cases skip), and a passing run ends with exit code 77 (skipped).
# With PRINTBENCH_KEYRING_PROMPT=decline or hold, the keyring is not created beforehand: the
# first store makes the daemon ask for a prompt, which keyring_prompter.py declines at once or
# leaves open; the program then sees PRINTBENCH_KEYRING_PROMPTER set to that mode, and
# PRINTBENCH_KEYRING_PROMPTER_LOG naming the file where each prompt shown and given up is noted.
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

# Runs the command every 0.1 s until it succeeds, for up to 10 s; false when it never did.
wait_for() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && return 1
    sleep 0.1
  done
}

prompter_ready() {
  grep -q ready "$ready" 2>/dev/null
}

reason=""
prompt_mode=${PRINTBENCH_KEYRING_PROMPT:-}
unset PRINTBENCH_KEYRING_PROMPT
if [ -n "$prompt_mode" ]; then
  # The prompter owns its name before the daemon can ask for a prompt.
  ready="$keyring_home/prompter"
  /usr/bin/python3 "$(dirname "$0")/keyring_prompter.py" "$prompt_mode" "$ready" &
  prompter=$!
  trap 'kill $prompter 2>/dev/null; rm -rf "$keyring_home"' EXIT
  wait_for prompter_ready || reason="the keyring prompter did not start (python3-gi?)"
fi

if [ -n "$reason" ]; then
  :
elif ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  reason="gnome-keyring-daemon is not installed"
elif [ -n "$prompt_mode" ] &&
     ! started=$(gnome-keyring-daemon --start --components=secrets 2>&1); then
  reason="gnome-keyring-daemon did not start: $started"
elif [ -z "$prompt_mode" ] && ! started=$(printf 'bench-keyring' |
                 gnome-keyring-daemon --unlock --components=secrets 2>&1); then
  reason="gnome-keyring-daemon did not start: $started"
else
  # The daemon forks and claims its name shortly after; give it up to 10 s.
  wait_for service_owned ||
    reason="the keyring daemon did not take the secret service's name on the session bus"
fi

if [ -n "$reason" ]; then
  echo "SKIPPED: $reason"
  PRINTBENCH_NO_SECRET_SERVICE="$reason" "$@" || exit $?
  exit 77
fi
if [ -n "$prompt_mode" ]; then
  export PRINTBENCH_KEYRING_PROMPTER="$prompt_mode" PRINTBENCH_KEYRING_PROMPTER_LOG="$ready"
fi
"$@"
