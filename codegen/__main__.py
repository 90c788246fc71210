"""python3 -m codegen [--check], from the repository root; python3 <root>/codegen works anywhere."""

import _signal

# Held until stopping has installed its handlers and lets them through: on the way there a signal
# would end the run with a traceback or without its line. _signal, which Python has loaded
# already, holds them from the first line; signal's import takes milliseconds.
_signal.pthread_sigmask(_signal.SIG_BLOCK, (_signal.SIGINT, _signal.SIGTERM, _signal.SIGHUP))

import os  # noqa: E402
import sys  # noqa: E402

sys.dont_write_bytecode = True
if not __package__:
    # Run as a directory: make the package importable from wherever the command was given.
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from codegen import stopping  # noqa: E402

stopping.install()

from codegen.generate import main  # noqa: E402

stopping.run_main(main)
