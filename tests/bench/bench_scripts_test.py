"""The benchmark scripts against stand-ins for the programs they run. However a run ends (a
program that fails at once, a sink that never starts, a signal, or a normal end), the script
ends with its documented status without waiting out a bound, says why in one line with no
traceback, and no process it started, nor one started by those, outlives it. A size that leaves
nothing to measure or cannot be met, and a --workdir in which no directory can be made, are usage
errors. A signal ends the script by that signal whenever it comes: while the script loads, when
the clean-up it interrupts raises an exception of its own, during the removal of the scratch
directory, which is finished first, or after the work is done.

Usage: bench_scripts_test.py BUILD_DIR (where korrin and the benchmark helpers are built)

This process is made a child subreaper (Linux's prctl), so that whatever a script leaves running
comes to it."""

import collections
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = None  # from the command line

# Hang guards only: every run below ends at once unless the fault under test is back.
HANG_GUARD_SECONDS = 30

PR_SET_CHILD_SUBREAPER = 36

# left: the command lines of the processes that outlived the script.
Run = collections.namedtuple("Run", "status out errors left")


def write_program(path, text):
    with open(path, "w") as handle:
        handle.write(text)
    os.chmod(path, 0o755)


def wait_for(condition, what):
    deadline = time.monotonic() + HANG_GUARD_SECONDS
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {HANG_GUARD_SECONDS} s")
        time.sleep(0.02)


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as handle:
            return handle.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def left_running():
    """Reaps every process that has come to this one; returns the command lines of those still
    running after the hang guard, which are then killed. A process that a script signalled but
    did not reap (a grandchild) may take a moment to end, hence the wait."""
    deadline = time.monotonic() + HANG_GUARD_SECONDS
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return []
        if pid != 0:
            continue
        if time.monotonic() > deadline:
            break
        time.sleep(0.02)
    left = []
    for name in os.listdir("/proc"):
        if name.isdigit() and _parent(int(name)) == os.getpid():
            left.append(command_line(int(name)))
            os.kill(int(name), signal.SIGKILL)
            os.waitpid(int(name), 0)
    return left


def _parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as handle:
            return int(handle.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


class ScriptTest(unittest.TestCase):
    """A build directory of stand-ins in a scratch directory; a program named there runs the
    real one from BUILD unless a test writes its own."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="bench_scripts_")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.build = os.path.join(self.scratch, "build")
        os.mkdir(self.build)
        self.started = os.path.join(self.scratch, "started")

    def real(self, name):
        os.symlink(os.path.join(BUILD, name), os.path.join(self.build, name))

    def failing(self, name):
        write_program(os.path.join(self.build, name), "#!/bin/sh\nexit 1\n")

    def hanging(self, name):
        """A program that marks its start and then runs until it is ended."""
        write_program(os.path.join(self.build, name), f"#!/bin/sh\n: > '{self.started}'\nexec sleep 1000\n")

    def run_script(self, script, *arguments, interrupt=None, environment=None):
        """A Run of bench/script on the stand-ins; interrupt: a signal sent to the script alone once
        a hanging program has started (or anything else has made self.started)."""
        if os.path.exists(self.started):
            os.remove(self.started)
        command = [sys.executable, "-B", os.path.join(REPOSITORY, "bench", script), self.build, *arguments]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=environment)
        try:
            if interrupt:
                wait_for(lambda: os.path.exists(self.started), "mark that the signal is due")
                process.send_signal(interrupt)
            out, errors = process.communicate(timeout=HANG_GUARD_SECONDS)
        except BaseException:
            # Not communicate(): a process left behind may hold the pipes open.
            process.kill()
            process.wait()
            process.stdout.close()
            process.stderr.close()
            left_running()
            raise
        return Run(process.returncode, out, errors, left_running())


class RunBenchTest(ScriptTest):
    def setUp(self):
        super().setUp()
        for name in ("bench_plain_writer", "bench_plain_reader"):
            self.real(name)

    def test_a_run_that_cannot_start_ends_at_once_with_status_2(self):
        cases = [
            ("korrin fails", "korrin", "bench_sink", "{build}/korrin failed with status 1"),
            ("the sink never listens", "bench_sink", "korrin", "bench_sink did not start"),
        ]
        for label, failing, real, message in cases:
            with self.subTest(label):
                for name in ("korrin", "bench_sink"):
                    if os.path.lexists(os.path.join(self.build, name)):
                        os.remove(os.path.join(self.build, name))
                self.failing(failing)
                self.real(real)
                run = self.run_script("run_bench.py", "--image-mib", "1", "--runs", "1")
                expected = (2, message.format(build=self.build) + "\n", [])
                self.assertEqual((run.status, run.errors, run.left), expected)

    def test_a_signal_ends_the_client_and_the_sink(self):
        self.hanging("korrin")
        self.real("bench_sink")
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(number.name):
                run = self.run_script("run_bench.py", "--image-mib", "1", "--runs", "1", interrupt=number)
                expected = (-number, f"ended by {number.name}\n", [])
                self.assertEqual((run.status, run.errors, run.left), expected)

    def test_a_normal_run_ends_with_a_verdict(self):
        self.real("korrin")
        self.real("bench_sink")
        run = self.run_script("run_bench.py", "--image-mib", "1", "--records", "100", "--runs", "1")
        # Tiny sizes on a loaded machine may miss targets; only the way the run ends is tested.
        self.assertIn(run.status, (0, 1), run.errors)
        self.assertNotIn("Traceback", run.errors)
        last = run.out.splitlines()[-1]
        self.assertEqual(run.status == 1, last.startswith("targets missed: "), last)
        self.assertEqual(run.left, [])


class RemovalTest(ScriptTest):
    def test_a_signal_during_the_removal_of_the_scratch_directory_waits_for_its_end(self):
        self.real("korrin")
        self.real("bench_sink")
        for name in ("bench_plain_writer", "bench_plain_reader"):
            self.real(name)
        write_program(os.path.join(self.build, "extractor"), "#!/bin/sh\nexit 0\n")
        self.failing("tamsel")  # not run by the list bench
        cases = [
            # run_bench.py removes its directory between its benches, tools_bench.py after them.
            (signal.SIGTERM, "run_bench.py", "--image-mib", "1", "--records", "1", "--runs", "1"),
            (signal.SIGHUP, "tools_bench.py", "--only", "list", "--list-files", "1", "--repeat", "1"),
        ]
        for number, script, *arguments in cases:
            with self.subTest(script):
                work = tempfile.mkdtemp(dir=self.scratch)
                # The script pauses in the removal for the signal: the one below lands there for certain.
                environment = dict(os.environ, TMPDIR=work, BENCH_TEST_PAUSE_IN_REMOVAL=self.started)
                run = self.run_script(script, *arguments, interrupt=number, environment=environment)
                expected = (-number, f"ended by {number.name}\n", [], [])
                self.assertEqual((run.status, run.errors, run.left, os.listdir(work)), expected)


class UsageTest(ScriptTest):
    def test_sizes_that_leave_nothing_to_measure_are_usage_errors(self):
        a_file = os.path.join(self.scratch, "a-file")
        write_program(a_file, "")
        # (script, the option blamed and what follows it)
        cases = [
            ("run_bench.py", "--runs", "0"),
            ("run_bench.py", "--image-mib", "0"),
            ("run_bench.py", "--records", "-1"),
            ("tools_bench.py", "--repeat", "0"),
            ("tools_bench.py", "--files", "0"),
            ("tools_bench.py", "--megabytes", "0"),
            ("tools_bench.py", "--files", "3000000", "--megabytes", "1"),  # a byte each is too much
            ("tools_bench.py", "--workdir", os.path.join(self.scratch, "missing")),
            ("tools_bench.py", "--workdir", a_file),
            ("tools_bench.py", "--workdir", "/proc"),  # a directory, but none can be made in it
        ]
        for script, option, *rest in cases:
            with self.subTest(script=script, arguments=[option, *rest]):
                run = self.run_script(script, option, *rest)
                self.assertEqual((run.status, run.out, run.left), (2, "", []), run.errors)
                lines = run.errors.splitlines()
                self.assertTrue(lines[0].startswith("usage: " + script), run.errors)
                self.assertTrue(lines[-1].startswith(f"{script}: error: argument {option}: "), run.errors)


# A script's way out on its own: bench_support imported first, then what the script does before
# and in main.
SIGNAL_PROGRAM = """\
import os, signal, sys
sys.path.insert(0, {bench!r})
import bench_support
{loading}
def main():
{main}
bench_support.run_main(main)
"""


class SignalTest(unittest.TestCase):
    def test_a_signal_ends_the_script_by_that_signal_whenever_it_comes(self):
        # (case, what runs as the script loads, main's body, the signal that must end it)
        cases = [
            ("while the script loads", "os.kill(os.getpid(), signal.SIGINT)", "    return 0", signal.SIGINT),
            (
                "a clean-up that raises over the signal",
                "",
                "    try:\n        os.kill(os.getpid(), signal.SIGTERM)\n"
                "    finally:\n        raise OSError(39, 'Directory not empty')",
                signal.SIGTERM,
            ),
            (
                "a clean-up that ends the script with a status",
                "",
                "    try:\n        os.kill(os.getpid(), signal.SIGHUP)\n    finally:\n        sys.exit(2)",
                signal.SIGHUP,
            ),
            (
                "a second signal during the clean-up",
                "",
                "    try:\n        os.kill(os.getpid(), signal.SIGTERM)\n"
                "    finally:\n        os.kill(os.getpid(), signal.SIGINT)",
                signal.SIGTERM,
            ),
            # Held by main until it returns, as run_main holds them from its last check.
            (
                "a signal after the work is done",
                "",
                "    signal.pthread_sigmask(signal.SIG_BLOCK, (signal.SIGTERM,))\n"
                "    os.kill(os.getpid(), signal.SIGTERM)\n    return 0",
                signal.SIGTERM,
            ),
            (
                "two signals held together: the lower number",
                "",
                "    signal.pthread_sigmask(signal.SIG_BLOCK, (signal.SIGTERM, signal.SIGHUP))\n"
                "    os.kill(os.getpid(), signal.SIGTERM)\n    os.kill(os.getpid(), signal.SIGHUP)\n    return 0",
                signal.SIGHUP,
            ),
        ]
        for case, loading, main, number in cases:
            with self.subTest(case):
                program = SIGNAL_PROGRAM.format(bench=os.path.join(REPOSITORY, "bench"), loading=loading, main=main)
                run = subprocess.run([sys.executable, "-B", "-c", program], capture_output=True, text=True,
                                     timeout=HANG_GUARD_SECONDS)
                self.assertEqual((run.returncode, run.stderr), (-number, f"ended by {number.name}\n"))


@unittest.skipUnless(os.access("/usr/bin/time", os.X_OK), "the memory bench needs GNU time")
class ToolsBenchTest(ScriptTest):
    def test_an_interrupt_ends_the_program_measured_under_gnu_time(self):
        self.hanging("extractor")
        self.failing("tamsel")  # not run by the memory bench
        work = os.path.join(self.scratch, "work")
        os.mkdir(work)
        run = self.run_script("tools_bench.py", "--only", "memory", "--memory-megabytes", "1",
                              "--workdir", work, interrupt=signal.SIGINT)
        expected = (-signal.SIGINT, "ended by SIGINT\n", [], [])
        self.assertEqual((run.status, run.errors, run.left, os.listdir(work)), expected)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit(f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}")
    # Started with SIGINT ignored (a background job of a plain shell), this process would hand
    # that on to the scripts, and the interrupt tests could not reach them.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    unittest.main()
