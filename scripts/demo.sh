#!/bin/sh
# Runs the built programs on real input. Usage: scripts/demo.sh <build directory>
#
# korrin needs an application server. The real one is outside this system, so the demo starts
# the test stand-in (korrin_app_server, built from tests/) on 127.0.0.1 with a canned scenario:
# two stacks, jobs, log records, and answers to the shell's commands.
set -eu
build=${1:-build}
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== korrin --help"
"$build/korrin" --help

echo "== application server stand-in (test program, not part of the system) on 127.0.0.1"
"$build/korrin_app_server" --connections 2 >"$work/server.out" &
server_pid=$!
tries=0
until grep -q '^listening on ' "$work/server.out" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "the application server stand-in did not start" >&2
    exit 1
  fi
  sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.out")
echo "listening on 127.0.0.1:$port"

echo "== korrin 127.0.0.1 $port list"
"$build/korrin" 127.0.0.1 "$port" list

commands='help
start
readlog 3
stop
exit'
echo "== korrin 127.0.0.1 $port select shop, with these lines on its input:"
echo "$commands"
echo "$commands" | "$build/korrin" 127.0.0.1 "$port" select shop

wait "$server_pid"
server_pid=
