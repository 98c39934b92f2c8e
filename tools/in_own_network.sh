#!/usr/bin/env bash
# Runs a command inside a network namespace of its own (a user namespace
# makes it without privileges) holding loopback and one veth pair, so that
# WebRTC links between local pages, which may use every address they see,
# never reach the machine's real interfaces.
#   tools/in_own_network.sh COMMAND [ARGS...]
set -euo pipefail
exec unshare -rn bash -c '
  set -e
  ip link set lo up
  ip link add lbnet0 type veth peer name lbnet1
  ip addr add 198.51.100.1/24 dev lbnet0 && ip link set lbnet0 up
  ip addr add 198.51.100.2/24 dev lbnet1 && ip link set lbnet1 up
  exec "$@"' in-own-network "$@"
