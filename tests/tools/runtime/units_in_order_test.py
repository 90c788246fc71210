"""The runtime units' order check sees an include of a unit in each spelling the compiler takes.

Usage: units_in_order_test.py CHECK_SCRIPT"""

import os
import subprocess
import sys
import tempfile

UNITS = ["require", "runtime", "memory", "bucket", "failure"]

# How memory.cpp names a unit, and whether the check must refuse it. Only failure.h stands above
# memory; <memory.h> is the C library's, found by no include directory of the fixture.
CASES = [
    ('#include "runtime/failure.h"', True),
    ('#include "failure.h"', True),
    ('#include <runtime/failure.h>', True),
    ('#include "../runtime/failure.h"', True),
    ('  #  include  "failure.h"', True),
    ('#include "runtime/runtime.h"', False),
    ('#include "runtime.h"', False),
    ('#include <runtime.h>', False),  # angle brackets skip the unit's own directory
    ('#include <memory.h>', False),
    ('#include "failure.hpp"', False),
]


def main():
    check = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        runtime = os.path.join(root, "tools", "runtime")
        os.makedirs(runtime)
        for unit in UNITS:
            for suffix in (".h", ".cpp"):
                with open(os.path.join(runtime, unit + suffix), "w", encoding="utf-8") as out:
                    out.write(f'#include "runtime/{unit}.h"\n')
        for line, refused in CASES:
            with open(os.path.join(runtime, "memory.cpp"), "w", encoding="utf-8") as out:
                out.write(f'#include "runtime/memory.h"\n{line}\n')
            run = subprocess.run([sys.executable, "-B", check, runtime, os.path.join(root, "tools")],
                                 capture_output=True, text=True, check=False)
            named = "memory.cpp:2: memory includes runtime/" in run.stderr
            if (run.returncode == 1 and named) != refused or run.returncode not in (0, 1):
                failures.append(f"{line!r}: status {run.returncode}, stderr {run.stderr!r}, "
                                f"expected {'refused' if refused else 'passed'}")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
