"""Fails when a built program loads a shared library beyond those the README names for it.

Usage: needed_libraries.py READELF PROGRAM LIBRARY...
Each LIBRARY is a name without its version, as "libc" for libc.so.6. Status 0 when every NEEDED
entry in PROGRAM's dynamic section is among them, else 1 with the reason."""

import os
import re
import subprocess
import sys


def needed(readelf, program):
    try:
        result = subprocess.run([readelf, "-d", "-W", program], capture_output=True, text=True)
    except OSError as error:
        sys.exit(f"cannot run readelf ({readelf!r}, from binutils): {error}")
    if result.returncode != 0:
        sys.exit(f"{readelf} -d {program} failed: {result.stderr.strip()}")
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", result.stdout)
    if not names:
        sys.exit(f"{program} has no NEEDED entry: not a dynamically linked program?")
    return names


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.split("\n\n")[1])
    readelf, program, allowed = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    names = needed(readelf, program)
    print(f"{os.path.basename(program)} needs {', '.join(names)}")
    extra = [name for name in names if name.split(".so", 1)[0] not in allowed]
    if extra:
        print(f"not named in the README: {', '.join(extra)} (allowed: {', '.join(sorted(allowed))})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
