#!/bin/sh
# Runs a command with a Secret Service of its own: a private D-Bus session bus and an unlocked
# gnome-keyring whose keyrings live under a fresh HOME, removed afterwards.
#   withkeyring.sh COMMAND [ARGUMENTS...]
set -eu
for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (run scripts/install-deps): the keychain tests need it." >&2
    exit 1
  fi
done
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
status=0
HOME="$home" dbus-run-session -- sh -c '
  eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
  export GNOME_KEYRING_CONTROL
  "$@"
  status=$?
  [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null
  exit $status
' keyring "$@" || status=$?
exit $status
