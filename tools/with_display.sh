#!/usr/bin/env bash
# Runs a command on a private Xvfb display inside a throw-away D-Bus session
# with an unlocked gnome-keyring and a temporary HOME, so no real display,
# keyring or profile is touched, and removes them all when it ends. It prints
# the display and its cookie file, which a viewer needs to open it. Without
# the tools the command runs as it is, told why in LUMBRIO_DISPLAY_MISSING.
#   tools/with_display.sh COMMAND [ARGS...]
set -euo pipefail
for tool in xvfb-run Xvfb xauth dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    export LUMBRIO_DISPLAY_MISSING="$tool not installed"
    exec "$@"
  fi
done
home=$(mktemp -d)
# Not exec'd into xvfb-run, so this trap outlives the command.
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
export XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY XAUTHORITY QTWEBENGINE_REMOTE_DEBUGGING QTWEBENGINE_CHROMIUM_FLAGS
status=0
xvfb-run -a -f "$home/.Xauthority" -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- bash -c '
  printf "%s" "$RANDOM$RANDOM" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  echo "display: DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY" >&2
  exec "$@"' with-display "$@" || status=$?
exit "$status"
