"""Fails when a unit of the tools' runtime includes one that stands above it.

Usage: units_in_order.py RUNTIME_DIR
The failure exit builds its text on buckets, buckets allocate through memory, and memory reports
through the log: each of these units may include only those before it in ORDER, so that the
three cannot come to call each other in a circle again. Status 0, or 1 with every include that
breaks the order."""

import os
import re
import sys

ORDER = ["require", "runtime", "memory", "bucket", "failure"]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    faults = []
    for position, unit in enumerate(ORDER):
        for suffix in (".h", ".cpp"):
            path = os.path.join(sys.argv[1], unit + suffix)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = re.match(r'\s*#\s*include\s+"runtime/(\w+)\.h"', line)
                    if match and match[1] != unit and match[1] not in ORDER[:position]:
                        faults.append(f"{path}:{number}: {unit} includes runtime/{match[1]}.h, "
                                      f"which does not stand below it ({' < '.join(ORDER)})")
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    main()
