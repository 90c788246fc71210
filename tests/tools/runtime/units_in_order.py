"""Fails when a unit of the tools' runtime includes one that stands above it.

Usage: units_in_order.py RUNTIME_DIR [INCLUDE_DIR ...]
The failure exit builds its text on buckets, buckets allocate through memory, and memory reports
through the log: each of these units may include only those before it in ORDER, so that the
three cannot come to call each other in a circle again. An include is found as the compiler finds
it, through the including file's own directory (quoted includes only) and then the INCLUDE_DIRs,
so that "failure.h" and <runtime/failure.h> count as much as "runtime/failure.h". Status 0, or 1
with every include that breaks the order."""

import os
import re
import sys

ORDER = ["require", "runtime", "memory", "bucket", "failure"]

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def included_unit(runtime_dir, include_dirs, including, bracket, name):
    """The runtime unit that an include names, or None for a header of anything else."""
    places = ([os.path.dirname(including)] if bracket == '"' else []) + include_dirs
    for place in places:
        path = os.path.join(place, name)
        if os.path.isfile(path):
            found = os.path.realpath(path)
            if os.path.dirname(found) == runtime_dir and found.endswith(".h"):
                return os.path.basename(found)[:-2]
            return None
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.split("\n\n")[1])
    runtime_dir = os.path.realpath(sys.argv[1])
    include_dirs = sys.argv[2:]
    faults = []
    for position, unit in enumerate(ORDER):
        for suffix in (".h", ".cpp"):
            path = os.path.join(runtime_dir, unit + suffix)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    other = included_unit(runtime_dir, include_dirs, path, match[1], match[2])
                    if other is not None and other != unit and other not in ORDER[:position]:
                        faults.append(f"{path}:{number}: {unit} includes runtime/{other}.h, "
                                      f"which does not stand below it ({' < '.join(ORDER)})")
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    main()
