"""What the two benchmark scripts share: the programs they need, how they start them, their
options, and the status they end with.

Status 0 when every target is met, 1 when one is missed, 2 when the benchmark could not run
(argparse's usage error, a program not built, a run that failed or a fault in the script), so
that a missed target is never mistaken for a broken run nor the other way round. SIGINT, SIGTERM
and SIGHUP end the children, then the script by the same signal. Importing this module installs
the handlers, so a script imports it first, with those signals blocked until then: one that comes
while the rest loads is noted and acted on once run_main starts. run_main ends the script itself,
so that one that comes until then is acted on too. The code generator follows the same pattern
under the same names (codegen/stopping.py): a change to one belongs in the other."""

import os
import signal
import sys


class Signalled(BaseException):
    """Raised in place of death by SIGINT, SIGTERM or SIGHUP, so that the children, which are in
    sessions of their own and see none of them, are ended on the way out."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


# The first signal noted. It decides how the script ends, whatever a clean-up interrupted by it
# raises on the way out, and later ones are not raised again. Signals that come together, before
# the handler runs or while they are blocked, are noted by number, lowest first (SIGHUP, SIGINT,
# SIGTERM), not in the order they came: Python runs its handlers so, and Linux delivers so.
_received = None
# While set, a signal is only noted: until run_main starts, while a child is between its fork and
# _children, where it would be lost, and while the scratch directory is removed.
_holding = True


def _on_signal(number, frame):
    global _received
    if _received is not None:
        return
    _received = number
    if not _holding:
        raise Signalled(number)


_HANDLED = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Those not ignored when the script started.
_CAUGHT = {number for number in _HANDLED if signal.getsignal(number) is not signal.SIG_IGN}
for _number in _CAUGHT:
    signal.signal(_number, _on_signal)
# Blocked by the script until here; the children inherit the mask, so it must not stay.
signal.pthread_sigmask(signal.SIG_UNBLOCK, _HANDLED)

# After the handlers: these take most of the import's time.
import argparse
import contextlib
import shutil
import subprocess
import tempfile
import time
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


class HelpFormatter(argparse.RawDescriptionHelpFormatter, argparse.ArgumentDefaultsHelpFormatter):
    """Keeps the description's lines as written and adds each option's default to its help,
    but for options whose default is no value (None or False), whose help says what happens."""

    def _get_help_string(self, action):
        if action.default is None or action.default is False:
            return action.help
        return super()._get_help_string(action)


def positive(text):
    """An argparse type: an integer of at least 1. A size or a count of 0 leaves the benchmark
    nothing to measure or divide by."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"invalid int value: {text!r}") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1: {text!r}")
    return value


def directory(text):
    """An argparse type: the path of an existing directory."""
    if not os.path.isdir(text):
        raise argparse.ArgumentTypeError(f"not an existing directory: {text!r}")
    return text


# The children started and not yet ended: whatever a signal leaves of them, run_main ends.
_children = []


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
        if _received is not None:
            raise Signalled(_received)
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


# Tests only: a file that the removal of the scratch directory makes on reaching it, to then wait
# there for a signal (30 s at most), so that one lands in the removal for certain.
_PAUSE_FILE = os.environ.get("BENCH_TEST_PAUSE_IN_REMOVAL")


@contextlib.contextmanager
def scratch_directory(prefix, parent=None, refuse=cannot_run):
    """Yields a new directory in parent (by default the system's temporary directory) and removes
    it however the block is left. A signal that comes during the removal is acted on after it, so
    that the removal is never cut short. When no directory can be made there, refuse(why) ends
    the script."""
    global _holding
    _holding = True  # until the removal is sure to come
    try:
        path = tempfile.mkdtemp(prefix=prefix, dir=parent)
    except OSError as error:
        refuse(f"no directory can be made in {parent or 'the temporary directory'}: {error.strerror}")
    try:
        _holding = False
        if _received is not None:
            raise Signalled(_received)
        yield path
    finally:
        # First, with nothing called before it.
        _holding = True
        if _PAUSE_FILE:
            _pause_for_test()
        shutil.rmtree(path, ignore_errors=True)
        _holding = False
    if _received is not None:
        raise Signalled(_received)


def _pause_for_test():
    with open(_PAUSE_FILE, "w"):
        pass
    deadline = time.monotonic() + 30
    while _received is None and time.monotonic() < deadline:
        time.sleep(0.01)


def run_main(main, *arguments):
    """Ends the script with main(*arguments)'s status; 2 after a traceback, which would otherwise
    end with 1. SIGINT, SIGTERM and SIGHUP, unless ignored, end the script by that signal, after
    one line on standard error, whatever main raises once one has come; whichever way main is
    left, the children are ended first. Does not return."""
    global _holding
    try:
        _holding = False
        if _received is not None:
            raise Signalled(_received)
        status = main(*arguments)
    except BaseException as error:
        # First, with nothing called before it: from here a signal is only noted.
        _holding = True
        if isinstance(error, SystemExit):
            status = _exit_status(error.code)
        else:
            if _received is None:
                traceback.print_exc()
            status = NOT_RUN
    finally:
        _holding = True
        for process in list(_children):
            end(process)
    try:
        sys.stdout.flush()
    except OSError as error:
        print(f"standard output: {error.strerror}", file=sys.stderr)
        status = NOT_RUN
    # Blocked from here on: a signal that came before the check below is noted or pending there,
    # and one that comes after it finds the script ending. os._exit, because during Python's own
    # exit a signal is lost or kills the script without its line.
    signal.pthread_sigmask(signal.SIG_BLOCK, _HANDLED)
    number = _received or min(_CAUGHT & signal.sigpending(), default=None)
    if number is None:
        sys.stderr.flush()
        os._exit(status)
    print(f"ended by {signal.Signals(number).name}", file=sys.stderr)
    sys.stderr.flush()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, (number,))
    os._exit(NOT_RUN)  # not reached: the signal ends the script


def _exit_status(code):
    """The status with which Python ends on SystemExit(code)."""
    if code is None or isinstance(code, int):
        return code or 0
    print(code, file=sys.stderr)
    return 1
