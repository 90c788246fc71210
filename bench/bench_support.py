"""What the two benchmark scripts share: the programs they need, how they start them, and the
status they end with.

Status 0 when every target is met, 1 when one is missed, 2 when the benchmark could not run
(argparse's usage error, a program not built, a run that failed or a fault in the script), so
that a missed target is never mistaken for a broken run nor the other way round. SIGINT, SIGTERM
and SIGHUP end the children, then the script by the same signal."""

import contextlib
import os
import signal
import subprocess
import sys
import traceback

TARGETS_MET = 0
TARGET_MISSED = 1
NOT_RUN = 2

# How long a child has to end after SIGTERM before it is killed.
TERM_GRACE_SECONDS = 10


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


class Signalled(BaseException):
    """Raised in place of death by SIGINT, SIGTERM or SIGHUP, so that the children, which are in
    sessions of their own and see none of them, are ended on the way out."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


# The children started and not yet ended: whatever a signal leaves of them, run_main ends.
_children = []
# While set, a signal is only noted: a child between its fork and _children would be lost.
_holding = False
_noted = None


def _on_signal(number, frame):
    global _noted
    if _holding:
        _noted = number
    else:
        raise Signalled(number)


@contextlib.contextmanager
def child(argv, **popen_options):
    """Yields a subprocess.Popen of argv, in a session of its own, so that a terminal's signals
    reach only the script, and ends its process group however the block is left (see end). A
    caller that reaps the process itself must set its returncode, or end would signal a group
    whose number may have been reused."""
    global _holding
    _holding = True
    try:
        process = subprocess.Popen(argv, start_new_session=True, **popen_options)
        _children.append(process)
    finally:
        _holding = False
    try:
        if _noted is not None:
            raise Signalled(_noted)
        yield process
    finally:
        end(process)


def end(process):
    """Ends process with whatever it started (GNU time's child, for one), unless it was reaped
    already, and closes its pipes. SIGTERM first, SIGKILL after TERM_GRACE_SECONDS."""
    # Until the leader is reaped its pid, and so the group's number, cannot be reused.
    if process.returncode is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=TERM_GRACE_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()
    if process in _children:
        _children.remove(process)


def verdict(missed):
    """Prints which targets were missed, by name, and returns the status for them."""
    print("targets missed: " + ", ".join(missed) if missed else "every target met")
    return TARGET_MISSED if missed else TARGETS_MET


def run_main(main, *arguments):
    """main(*arguments)'s status; 2 after a traceback, which would otherwise end with 1. SIGINT,
    SIGTERM and SIGHUP, unless ignored, end the script by that signal, after one line on standard
    error; whichever way main is left, the children are ended first."""
    global _holding
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) is not signal.SIG_IGN:
            signal.signal(number, _on_signal)
    try:
        return main(*arguments)
    except Signalled as signalled:
        number = signalled.number
    except Exception:  # SystemExit keeps its own status
        traceback.print_exc()
        return NOT_RUN
    finally:
        # A second signal must not cut the clean-up short; the first decides the end.
        _holding = True
        for process in list(_children):
            end(process)
    print(f"ended by {signal.Signals(number).name}", file=sys.stderr)
    # Death by a signal skips the flush at exit.
    sys.stdout.flush()
    sys.stderr.flush()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)
    return NOT_RUN  # only if the signal is blocked
