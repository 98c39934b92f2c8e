#!/usr/bin/env bash
# Runs a test binary on a private Xvfb display inside a throw-away D-Bus
# session with an unlocked gnome-keyring and a temporary HOME, so no real
# display, keyring or profile is touched. Without Xvfb the test is told to skip.
set -euo pipefail
for tool in xvfb-run Xvfb xauth dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    export LUMBRIO_DISPLAY_MISSING="$tool not installed"
    exec "$@"
  fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
export XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QTWEBENGINE_REMOTE_DEBUGGING QTWEBENGINE_CHROMIUM_FLAGS
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- bash -c '
  printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' smoke "$@"
