#!/bin/sh
# Installs the Debian packages the build and the tests need, skipping those already present.
# Further package names given as arguments are installed the same way.
set -eu
wanted="cmake g++ make libgtest-dev libyajl-dev python3 $*"
missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
