"""codegen, run as python3 -m codegen runs it, but paused at one point until resumed, for the
tests of what happens there:
    python3 paused_run.py <report descriptor> <resume descriptor> <point> [codegen's arguments]

On first reaching the point it writes the point to the report descriptor and reads one byte from
the resume descriptor (or its end). SIGINT, SIGTERM and SIGHUP are held meanwhile, so that the
signals sent during the pause come together as it ends. The points:
    import:MODULE  as MODULE is first imported
    create         once the first temporary file is made
    rename         before the first rename
    no-root        once the output root is found missing
    end            once codegen's main has returned
When another run holds the output root's lock, it writes "waiting" before it waits for the lock.
"""

import _signal
import fcntl
import os
import runpy
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))

report = int(sys.argv[1])
resume = int(sys.argv[2])
point = sys.argv[3]
reached = False


def pause(here):
    global reached
    if here != point or reached:
        return
    reached = True
    # _signal, not signal: importing signal is one of the points.
    held = _signal.pthread_sigmask(_signal.SIG_BLOCK, (_signal.SIGINT, _signal.SIGTERM, _signal.SIGHUP))
    os.write(report, here.encode() + b"\n")
    os.read(resume, 1)
    _signal.pthread_sigmask(_signal.SIG_SETMASK, held)


class ImportPause:
    @staticmethod
    def find_spec(name, path, target=None):
        pause("import:" + name)
        return None  # found by the finders after this one


real_open = os.open
real_replace = os.replace
real_flock = fcntl.flock


def open_(path, flags, *arguments, **options):
    try:
        descriptor = real_open(path, flags, *arguments, **options)
    except FileNotFoundError:
        if flags & os.O_DIRECTORY:
            pause("no-root")
        raise
    if os.path.basename(path).startswith(".codegen-"):
        pause("create")
    return descriptor


def replace(source, destination):
    pause("rename")
    real_replace(source, destination)


def flock(descriptor, operation):
    try:
        real_flock(descriptor, operation | fcntl.LOCK_NB)
    except BlockingIOError:
        os.write(report, b"waiting\n")
        real_flock(descriptor, operation)


sys.meta_path.insert(0, ImportPause)
os.open = open_
os.replace = replace
fcntl.flock = flock
if point == "end":
    # Loaded ahead of the run, which then finds it loaded.
    from codegen import generate

    real_main = generate.main

    def main(*arguments):
        status = real_main(*arguments)
        pause("end")
        return status

    generate.main = main

sys.argv[1:] = sys.argv[4:]
runpy.run_module("codegen", run_name="__main__", alter_sys=True)
