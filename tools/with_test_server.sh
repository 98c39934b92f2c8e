#!/usr/bin/env bash
# Runs a command beside a loopback lumbrio-test-server and prints the address
# to paste under the onboarding's advanced settings; the server ends with the
# command, and with it every account registered on it.
#   tools/with_test_server.sh SERVER COMMAND [ARGS...]
set -euo pipefail
server=$1
shift
out=$(mktemp)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$out"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
"$server" >"$out" 2>&1 &
server_pid=$!
address=
for _ in $(seq 100); do
  address=$(sed -n 's/^address: //p' "$out")
  [ -n "$address" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$out" >&2
    echo "lumbrio-test-server ended before it gave its address" >&2
    exit 1
  fi
  sleep 0.1
done
[ -n "$address" ] || { echo "lumbrio-test-server gave no address" >&2; exit 1; }
echo "server: $address" >&2
echo "  paste it in the onboarding under \"Gelişmiş ayarlar\" (Advanced settings) as \"Sunucu adresi\"" >&2
status=0
"$@" || status=$?
exit "$status"
