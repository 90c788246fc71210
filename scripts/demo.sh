#!/bin/sh
# Runs the built programs on real input. Usage: scripts/demo.sh <build directory>
#
# korrin needs an application server. The real one is outside this system, so the demo starts
# the test stand-in (korrin_app_server, built from tests/) on 127.0.0.1 with a canned scenario:
# two stacks, jobs, log records, and answers to the shell's commands.
set -eu
build=${1:-build}
korrin=$(cd "$build" && pwd)/korrin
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
"$build/korrin_app_server" --connections 6 >"$work/server.out" &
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
download orders
stop
exit'
mkdir "$work/download"
echo "== korrin 127.0.0.1 $port select shop, in an empty directory, with these lines on its input:"
echo "$commands"
(cd "$work/download" && echo "$commands" | "$korrin" 127.0.0.1 "$port" select shop)
echo
echo "== what download wrote below that directory"
(cd "$work/download" && find . -type f | sort && cat orders/state.txt)

# The stand-in reports every stack idle, so replace leaves the new one stopped: four steps.
printf 'new image' >"$work/shop.img"
echo "== korrin 127.0.0.1 $port --batch replace shop shop.img"
"$korrin" 127.0.0.1 "$port" --batch replace shop "$work/shop.img"

wait "$server_pid"
server_pid=

"$(dirname "$0")/demo-tools.sh" "$build"
