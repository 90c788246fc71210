"""What the two benchmark scripts share: the programs they need, and the status they end with.

Status 0 when every target is met, 1 when one is missed, 2 when the benchmark could not run
(argparse's usage error, a program not built, a run that failed or a fault in the script), so
that a missed target is never mistaken for a broken run nor the other way round."""

import os
import sys
import traceback

TARGETS_MET = 0
TARGET_MISSED = 1
NOT_RUN = 2


def cannot_run(message):
    """Ends the benchmark with status 2 and message on standard error."""
    print(message, file=sys.stderr)
    sys.exit(NOT_RUN)


def built(build, name):
    """The path of program name in the build directory; status 2 when it is not there."""
    path = os.path.join(os.path.abspath(build), name)
    if not os.access(path, os.X_OK):
        cannot_run(f"not built: {path}")
    return path


def verdict(missed):
    """Prints which targets were missed, by name, and returns the status for them."""
    print("targets missed: " + ", ".join(missed) if missed else "every target met")
    return TARGET_MISSED if missed else TARGETS_MET


def run_main(main, *arguments):
    """main(*arguments)'s status; 2 after a traceback, which would otherwise end with 1."""
    try:
        return main(*arguments)
    except Exception:  # SystemExit and KeyboardInterrupt keep their own status
        traceback.print_exc()
        return NOT_RUN
