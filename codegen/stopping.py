"""How a run ends on SIGINT, SIGTERM or SIGHUP: by that signal, after one line on standard error,
with the file being written removed first. __main__ blocks them from its first line until
install(): one that comes while the rest loads is noted and acted on once run_main starts.
run_main ends the run itself, so that one that comes until then is acted on too. The benchmark
scripts (bench/bench_support.py) follow the same pattern under the same names; theirs installs
on import, this one on a call, so that a test can import the writer without the handlers."""

import os
import signal
import sys
import traceback


class Signalled(BaseException):
    """Raised in place of death by SIGINT, SIGTERM or SIGHUP, so that the file being written is
    removed on the way out."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


# The first signal noted. It decides how the run ends, whatever a clean-up interrupted by it
# raises on the way out, and later ones are not raised again. Signals that come together, before
# the handler runs or while they are blocked, are noted by number, lowest first (SIGHUP, SIGINT,
# SIGTERM), not in the order they came: Python runs its handlers so, and Linux delivers so.
_received = None
# While set, a signal is only noted: until run_main starts, and while output makes or removes a
# temporary file (it sets this as the first statement there, so that no handler runs before).
_holding = True

_HANDLED = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Those not ignored when the run started (nohup, a background job), which stay ignored.
_CAUGHT = set()


def _on_signal(number, frame):
    global _received
    if _received is not None:
        return
    _received = number
    if not _holding:
        raise Signalled(number)


def install():
    """Installs the handlers and lets through the signals that __main__ blocked."""
    _CAUGHT.update(number for number in _HANDLED if signal.getsignal(number) is not signal.SIG_IGN)
    for number in _CAUGHT:
        signal.signal(number, _on_signal)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, _HANDLED)


def release():
    """Ends a hold: raises Signalled for a signal noted during it."""
    global _holding
    _holding = False
    if _received is not None:
        raise Signalled(_received)


def run_main(main, *arguments):
    """Ends the run with main(*arguments)'s status. SIGINT, SIGTERM and SIGHUP, unless ignored,
    end it by that signal, after one line on standard error, whatever main raises once one has
    come. Does not return."""
    global _holding
    try:
        release()
        status = main(*arguments)
    except BaseException as error:
        # First, with nothing called before it: from here a signal is only noted.
        _holding = True
        if isinstance(error, SystemExit):
            status = _exit_status(error.code)
        else:
            if _received is None:
                traceback.print_exc()
            status = 1
    finally:
        _holding = True
    try:
        sys.stdout.flush()
    except OSError as error:
        print("codegen: standard output: %s" % error.strerror, file=sys.stderr)
        status = 2
    # Blocked from here on: a signal that came before the check below is noted or pending there,
    # and one that comes after it finds the run ending. os._exit, because during Python's own
    # exit a signal is lost or kills the run without its line.
    signal.pthread_sigmask(signal.SIG_BLOCK, _HANDLED)
    number = _received or min(_CAUGHT & signal.sigpending(), default=None)
    if number is None:
        sys.stderr.flush()
        os._exit(status)
    print("codegen: stopped by %s" % signal.Signals(number).name, file=sys.stderr)
    sys.stderr.flush()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, (number,))
    os._exit(1)  # not reached: the signal ends the run


def _exit_status(code):
    """The status with which Python ends on SystemExit(code)."""
    if code is None or isinstance(code, int):
        return code or 0
    print(code, file=sys.stderr)
    return 1
