"""codegen with its first rename held back, for the tests of what happens in mid-write:
    python3 paused_run.py <report descriptor> <resume descriptor> [codegen's arguments]

Once the first file is written under its temporary name, it writes "writing" to the report
descriptor and reads one byte from the resume descriptor (or its end) before the rename. When
another run holds the output root's lock, it writes "waiting" before it waits for the lock.
"""

import fcntl
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))
from codegen import generate  # noqa: E402

report = int(sys.argv[1])
resume = int(sys.argv[2])
real_replace = os.replace
real_flock = fcntl.flock
renamed = False


def replace(source, destination):
    global renamed
    if not renamed:
        renamed = True
        os.write(report, b"writing\n")
        os.read(resume, 1)
    real_replace(source, destination)


def flock(descriptor, operation):
    try:
        real_flock(descriptor, operation | fcntl.LOCK_NB)
    except BlockingIOError:
        os.write(report, b"waiting\n")
        real_flock(descriptor, operation)


os.replace = replace
fcntl.flock = flock
sys.exit(generate.main(sys.argv[3:]))
