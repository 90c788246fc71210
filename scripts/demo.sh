#!/bin/sh
# Runs the built programs on real input. Usage: scripts/demo.sh <build directory>
set -eu
build=${1:-build}
echo "== korrin --help"
"$build/korrin" --help
"$(dirname "$0")/demo-tools.sh" "$build"
