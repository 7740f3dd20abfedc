#!/usr/bin/env bash
# Runs a command with no network, to check that after set-up (scripts/deps.sh) it needs none:
#   scripts/without-network.sh ./hilo test        (as root: it makes a network namespace)
# The namespace has loopback and one link of its own between two ends inside it, with no route
# anywhere: a browser counts a machine with loopback alone as offline (navigator.onLine).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "without-network: run as root (unshare -n)" >&2; exit 1; }
exec unshare -n sh -c 'ip link set lo up &&
  ip link add hilo-cut0 type veth peer name hilo-cut1 &&
  ip link set hilo-cut0 up && ip link set hilo-cut1 up &&
  exec "$@"' sh "$@"
