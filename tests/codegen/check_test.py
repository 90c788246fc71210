"""codegen --check against a generated tree in a temporary output root: a stray file in a generated
directory, a missing file and an edited file must each fail the check (status 1) and be named.
A faulty schema, in a copy of the generator, must be named with its path and end the run with
status 2 before anything is written, and so must a symbolic link below the output root that would
lead a write elsewhere, or anything but a UTF-8 text file where a generated file belongs, naming the
file, or anything but a regular file where an input is read. A write that fails part-way leaves
every file whole. A run killed in mid-write leaves no file that blocks the next run; a stopping
signal, wherever it comes, leaves none and ends the run with one line. A second run, or a check,
waits for the first, and a check of a missing root lists no half-made tree. Nothing here writes
into the source tree."""

import hashlib
import json
import os
import re
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

sys.dont_write_bytecode = True
sys.path.insert(0, REPOSITORY)
from codegen import output  # noqa: E402


def run_codegen(out, *arguments, cwd=REPOSITORY, command=("-m", "codegen"), preexec_fn=None, timeout=120):
    # The timeout only turns a run that waits forever into a failure.
    result = subprocess.run(
        [sys.executable, "-B", *command, "--out", out, *arguments],
        cwd=cwd,
        capture_output=True,
        text=True,
        timeout=timeout,
        preexec_fn=preexec_fn,
    )
    return result.returncode, result.stderr


def memory_limit():
    """A preexec_fn that bounds the run's memory, so that one reading an endless file fails
    instead of taking the machine's."""
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


def file_size_limit(size):
    """A preexec_fn under which no file grows past size bytes: a write beyond fails with EFBIG, as
    on a full disk, instead of the signal ending the process."""

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

    return limit


def with_umask(mask):
    def set_umask():
        os.umask(mask)

    return set_umask


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def leftovers(directory):
    """The generator's temporary files below directory, relative to it."""
    return sorted(
        os.path.relpath(os.path.join(parent, name), directory)
        for parent, _, names in os.walk(directory)
        for name in names
        if output.is_leftover(name)
    )


PAUSED_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "paused_run.py")
STOPPING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def default_signals():
    # A test started in the background may inherit SIGINT ignored, which the run would keep.
    for number in STOPPING:
        signal.signal(number, signal.SIG_DFL)


class PausedRun:
    """A codegen run on out that stops at a point until resumed (see paused_run.py): by default
    before its first rename. ignored: signals ignored when it starts."""

    def __init__(self, test, out, *arguments, at="rename", ignored=()):
        report, report_end = os.pipe()
        resume_end, self.resume_end = os.pipe()

        def start_signals():
            default_signals()
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        self.process = subprocess.Popen(
            [sys.executable, "-B", PAUSED_RUN, str(report_end), str(resume_end), at, "--out", out, *arguments],
            cwd=REPOSITORY,
            stderr=subprocess.PIPE,
            text=True,
            pass_fds=(report_end, resume_end),
            preexec_fn=start_signals,
        )
        os.close(report_end)
        os.close(resume_end)
        self.report = os.fdopen(report, "r")
        test.addCleanup(self.report.close)
        test.addCleanup(self.end)

    def reported(self):
        """The next line the run reports; an empty one when it ended instead. The timeout only
        turns a run that waits forever into a failure."""
        ready, _, _ = select.select([self.report], [], [], 120)
        return self.report.readline().rstrip("\n") if ready else "(nothing within 120 s)"

    def resume(self):
        if self.resume_end is not None:
            os.close(self.resume_end)
            self.resume_end = None

    def finish(self):
        """(status, error output) once the run ends; a negative status is the signal that ended it."""
        self.resume()
        _, errors = self.process.communicate(timeout=120)
        return self.process.returncode, errors

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.finish()
        self.resume()


def assert_refused_in_one_line(test, result, start, tree, before):
    """A refusal: status 2, one line that starts with start, and tree as it was before."""
    status, errors = result
    test.assertEqual(status, 2, errors)
    test.assertNotIn("Traceback", errors)
    lines = errors.splitlines()
    test.assertEqual(len(lines), 1, errors)
    test.assertTrue(lines[0].startswith(start), errors)
    test.assertEqual(snapshot(tree), before)


def snapshot(directory):
    """Every directory, file (with a digest of its bytes), link and other entry below directory;
    only regular files are opened."""
    found = {}
    for parent, directories, names in os.walk(directory):
        for name in directories + names:
            path = os.path.join(parent, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                found[path] = "-> " + os.readlink(path)
            elif stat.S_ISDIR(mode):
                found[path] = "directory"
            elif stat.S_ISREG(mode):
                with open(path, "rb") as handle:
                    found[path] = hashlib.sha256(handle.read()).hexdigest()
            else:
                found[path] = "type %o" % stat.S_IFMT(mode)
    return found


def replace(path, make):
    """Removes the file or directory at path and has make(path) put something else there."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        os.remove(path)
    make(path)


def write_bytes(data):
    def make(path):
        with open(path, "wb") as handle:
            handle.write(data)

    return make


TAMSEL_HEADER = "src/generated/cli/image___tamsel___parser.h"
REQUEST_DIRECTORY = "src/generated/image/vantor_protocol_request"

# (case, the generated path replaced, what takes its place, the start of the path named)
OUTPUT_TREE_FAULTS = [
    ("a directory for a generated file", TAMSEL_HEADER, os.mkdir, TAMSEL_HEADER),
    (
        "a generated file that links to itself",
        TAMSEL_HEADER,
        lambda path: os.symlink(os.path.basename(path), path),
        TAMSEL_HEADER,
    ),
    ("a file for a generated folder", REQUEST_DIRECTORY, write_bytes(b"// hand-made\n"), REQUEST_DIRECTORY + "/"),
    ("bytes that are not UTF-8", TAMSEL_HEADER, write_bytes(b"// \xff\xfe\n"), TAMSEL_HEADER),
    # Opening it would wait for a writer.
    ("a FIFO for a generated file", TAMSEL_HEADER, os.mkfifo, TAMSEL_HEADER),
]


def c_literal_bytes(literal):
    """The bytes that one C string literal stands for: an octal escape takes up to three digits, a
    hexadecimal one every hexadecimal digit after it, and other characters their UTF-8 bytes."""
    body = literal[1:-1]
    result = bytearray()
    at = 0
    while at < len(body):
        if body[at] != "\\":
            result += body[at].encode("utf-8")
            at += 1
            continue
        octal = re.match(r"[0-7]{1,3}", body[at + 1 :])
        hexadecimal = re.match(r"x([0-9A-Fa-f]+)", body[at + 1 :])
        if octal:
            value, at = int(octal.group(), 8), at + 1 + octal.end()
        elif hexadecimal:
            value, at = int(hexadecimal.group(1), 16), at + 1 + hexadecimal.end()
        else:
            value, at = ord({"n": "\n", "t": "\t"}.get(body[at + 1], body[at + 1])), at + 2
        if value > 0xFF:
            raise ValueError("%s: an escape beyond a byte" % literal)
        result.append(value)
    return bytes(result)


class CheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="codegen_check_")
        cls.generated = os.path.join(cls.scratch, "generated")
        status, errors = run_codegen(cls.generated)
        assert status == 0, errors

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        self.out = os.path.join(tempfile.mkdtemp(dir=self.scratch), "root")
        shutil.copytree(self.generated, self.out)

    def path(self, relative):
        return os.path.join(self.out, relative)

    def edited_copy(self, relative):
        """A fresh output root of its own, in which the generated file relative differs."""
        out = os.path.join(tempfile.mkdtemp(dir=self.scratch), "root")
        shutil.copytree(self.generated, out)
        with open(os.path.join(out, relative), "a", encoding="utf-8") as handle:
            handle.write("// edited\n")
        return out

    def add(self, relative, text="// hand-made\n"):
        os.makedirs(os.path.dirname(self.path(relative)), exist_ok=True)
        with open(self.path(relative), "w", encoding="utf-8") as handle:
            handle.write(text)

    def test_fresh_output_passes_from_any_directory(self):
        codegen = os.path.join(REPOSITORY, "codegen")
        status, errors = run_codegen(self.out, "--check", cwd=self.scratch, command=(codegen,))
        self.assertEqual((status, errors), (0, ""))

    def test_hand_written_and_build_files_are_not_stale(self):
        for relative in (
            "src/generated/cli/cli_support.h",
            "src/generated/cli/cli_support.cpp",
            "src/generated/cli/CMakeLists.txt",
            "tests/generated/codec/CMakeLists.txt",
            "src/tools/records/generated/CMakeLists.txt",
        ):
            self.add(relative)
        self.assertEqual(run_codegen(self.out, "--check"), (0, ""))

    def test_each_fault_is_named_and_nothing_is_written(self):
        edited = "src/generated/cli/quorvel___korrin___parser.cpp"
        missing = "src/tools/records/generated/data___stables.h"
        stale = [
            "src/generated/cli/quorvel___old___parser.cpp",
            # The units of a message that left the schemas.
            "src/generated/quorvel/retired_message/imp___meta.cpp",
            "tests/generated/codec/image/vantor_protocol_reply/notes.txt",
            "src/tools/records/generated/image___retired.h",
            # A name that would forge a line of the list.
            "src/generated/cli/bad.cpp\nmissing: src",
        ]
        self.add(edited, read(self.path(edited)) + "// edited\n")
        os.remove(self.path(missing))
        for relative in stale:
            self.add(relative)

        status, errors = run_codegen(self.out, "--check")
        self.assertEqual(status, 1)
        reported = [line for line in errors.splitlines() if line.startswith(("differs: ", "missing: ", "stale: "))]
        expected = ["differs: " + edited, "missing: " + missing] + [
            "stale: " + relative.replace("\n", "\\n") for relative in sorted(stale)
        ]
        self.assertEqual(reported, expected)

        self.assertTrue(read(self.path(edited)).endswith("// edited\n"))
        self.assertFalse(os.path.exists(self.path(missing)))

    def test_regenerating_restores_outputs_but_keeps_stale_files(self):
        edited = "src/generated/image/vantor_protocol_reply/imp___meta.h"
        missing = "tests/generated/codec/codec.cmake"
        stale = "src/generated/image/vantor_protocol_reply/imp___old.cpp"
        self.add(edited, "// edited\n")
        os.remove(self.path(missing))
        self.add(stale)

        status, errors = run_codegen(self.out)
        self.assertEqual(status, 1)
        self.assertIn("stale: " + stale, errors.splitlines())
        self.assertEqual(read(self.path(edited)), read(os.path.join(self.generated, edited)))
        self.assertEqual(read(self.path(missing)), read(os.path.join(self.generated, missing)))
        self.assertTrue(os.path.exists(self.path(stale)))

    def test_a_write_that_fails_part_way_leaves_every_file_whole(self):
        # Written in this order: the first fits below the limit, the second does not.
        small = "src/generated/cli/image___tamsel___parser.h"
        large = "src/generated/cli/quorvel___korrin___parser.cpp"
        limit = 4096
        self.assertLess(os.path.getsize(self.path(small)), limit)
        self.assertGreater(os.path.getsize(self.path(large)), limit)
        for relative in (small, large):
            self.add(relative, read(self.path(relative)) + "// edited\n")
        before = snapshot(self.out)
        edited_large = read(self.path(large))

        status, errors = run_codegen(self.out, preexec_fn=file_size_limit(limit))
        self.assertEqual((status, errors), (2, "codegen: %s cannot be written: File too large\n" % large))
        self.assertEqual(read(self.path(small)), read(os.path.join(self.generated, small)))
        self.assertEqual(read(self.path(large)), edited_large)
        # Nothing else changed, and no partial file is left beside them.
        after = snapshot(self.out)
        del before[self.path(small)], after[self.path(small)]
        self.assertEqual(after, before)

    def test_a_hard_link_at_a_generated_place_is_replaced_not_written_through(self):
        relative = "src/generated/cli/image___tamsel___parser.h"
        outside = os.path.join(os.path.dirname(self.out), "outside.h")
        with open(outside, "w", encoding="utf-8") as handle:
            handle.write("// hand-made\n")
        os.remove(self.path(relative))
        os.link(outside, self.path(relative))

        os.chmod(outside, 0o640)

        self.assertEqual(run_codegen(self.out, preexec_fn=with_umask(0o077)), (0, ""))
        self.assertEqual(read(outside), "// hand-made\n")
        self.assertEqual(read(self.path(relative)), read(os.path.join(self.generated, relative)))
        self.assertEqual(stat.S_IMODE(os.stat(self.path(relative)).st_mode), 0o640)

    def test_a_rewritten_file_keeps_its_mode_and_a_new_one_takes_the_umasks(self):
        relative = "src/generated/cli/image___tamsel___parser.h"
        # (case, the mode the file has before, or None where it is missing; its mode after)
        cases = [
            ("a file anyone may read", 0o644, 0o644),
            ("a file no one may write", 0o444, 0o444),
            ("a new file", None, 0o600),
        ]
        for case, before, after in cases:
            with self.subTest(case=case):
                out = self.edited_copy(relative)
                path = os.path.join(out, relative)
                if before is None:
                    os.remove(path)
                else:
                    os.chmod(path, before)

                self.assertEqual(run_codegen(out, preexec_fn=with_umask(0o077)), (0, ""))
                self.assertEqual(read(path), read(os.path.join(self.generated, relative)))
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), after)

    def test_a_run_killed_in_mid_write_leaves_what_check_names_and_a_run_removes(self):
        # Beside a generated file in a generated directory, and beside the one in src/generated/.
        for relative in ("src/generated/cli/image___tamsel___parser.h", "src/generated/messages.cmake"):
            with self.subTest(relative=relative):
                out = self.edited_copy(relative)
                run = PausedRun(self, out)
                self.assertEqual(run.reported(), "rename")
                run.process.kill()
                self.assertEqual(run.finish(), (-signal.SIGKILL, ""))
                left = leftovers(out)
                self.assertEqual([os.path.dirname(path) for path in left], [os.path.dirname(relative)])

                status, errors = run_codegen(out, "--check")
                self.assertEqual(status, 1)
                self.assertEqual(
                    errors.splitlines(),
                    [
                        "differs: " + relative,
                        "leftover: " + left[0],
                        "run python3 -m codegen and commit the result",
                        "an interrupted run left the leftover files: run python3 -m codegen to remove them",
                    ],
                )

                self.assertEqual(run_codegen(out), (0, ""))
                self.assertEqual(leftovers(out), [])
                self.assertEqual(run_codegen(out, "--check"), (0, ""))

    def test_a_signal_in_mid_write_removes_the_temporary_file_and_ends_the_run(self):
        relative = "src/generated/cli/image___tamsel___parser.h"
        for number in STOPPING:
            with self.subTest(signal=number.name):
                out = self.edited_copy(relative)
                edited = read(os.path.join(out, relative))
                run = PausedRun(self, out)
                self.assertEqual(run.reported(), "rename")
                run.process.send_signal(number)

                self.assertEqual(run.finish(), (-number, "codegen: stopped by %s\n" % number.name))
                self.assertEqual(leftovers(out), [])
                self.assertEqual(read(os.path.join(out, relative)), edited)

    def test_a_signal_anywhere_in_a_run_ends_it_with_one_line_and_no_leftover(self):
        relative = TAMSEL_HEADER
        # (case, where the run pauses while the signals are sent, the signals, the one acted on)
        cases = [
            ("as the generator starts to load", "import:signal", [signal.SIGINT], signal.SIGINT),
            ("as its own modules load", "import:codegen.output", [signal.SIGINT], signal.SIGINT),
            ("as the temporary file is made", "create", [signal.SIGTERM], signal.SIGTERM),
            # Together, the lowest number acts, as Python runs the handlers.
            ("two together", "rename", [signal.SIGTERM, signal.SIGINT], signal.SIGINT),
            ("after every file is whole", "end", [signal.SIGHUP], signal.SIGHUP),
        ]
        for case, point, sent, number in cases:
            with self.subTest(case):
                out = self.edited_copy(relative)
                before = read(os.path.join(out, relative))
                run = PausedRun(self, out, at=point)
                self.assertEqual(run.reported(), point)
                for each in sent:
                    run.process.send_signal(each)

                self.assertEqual(run.finish(), (-number, "codegen: stopped by %s\n" % number.name))
                self.assertEqual(leftovers(out), [])
                after = read(os.path.join(self.generated, relative)) if point == "end" else before
                self.assertEqual(read(os.path.join(out, relative)), after)

    def test_a_signal_ignored_when_the_run_begins_stays_ignored(self):
        relative = TAMSEL_HEADER
        for point in ("import:signal", "rename"):
            with self.subTest(point=point):
                out = self.edited_copy(relative)
                run = PausedRun(self, out, at=point, ignored=(signal.SIGHUP,))
                self.assertEqual(run.reported(), point)
                run.process.send_signal(signal.SIGHUP)

                self.assertEqual(run.finish(), (0, ""))
                self.assertEqual(read(os.path.join(out, relative)), read(os.path.join(self.generated, relative)))

    def test_a_check_of_a_missing_root_lists_no_half_made_tree(self):
        out = os.path.join(tempfile.mkdtemp(dir=self.scratch), "root")
        check = PausedRun(self, out, "--check", at="no-root")
        self.assertEqual(check.reported(), "no-root")
        # A run makes the root and stops with its first file under its temporary name.
        writer = PausedRun(self, out)
        self.assertEqual(writer.reported(), "rename")

        every = sorted(
            os.path.relpath(os.path.join(parent, name), self.generated).replace(os.sep, "/")
            for parent, _, names in os.walk(self.generated)
            for name in names
        )
        status, errors = check.finish()
        self.assertEqual(status, 1)
        listed = ["missing: " + path for path in every] + ["run python3 -m codegen and commit the result"]
        self.assertEqual(errors.splitlines(), listed)
        self.assertEqual(writer.finish(), (0, ""))
        self.assertEqual(run_codegen(out, "--check"), (0, ""))

    def test_a_second_run_waits_for_the_first(self):
        relative = "src/generated/cli/image___tamsel___parser.h"
        for arguments in ((), ("--check",)):
            with self.subTest(arguments=arguments):
                out = self.edited_copy(relative)
                first = PausedRun(self, out)
                self.assertEqual(first.reported(), "rename")
                # Without waiting, it would take the first run's temporary file for a leftover.
                second = PausedRun(self, out, *arguments)
                second.resume()
                self.assertEqual(second.reported(), "waiting")

                self.assertEqual(first.finish(), (0, ""))
                self.assertEqual(second.finish(), (0, ""))
                self.assertEqual(leftovers(out), [])
                self.assertEqual(read(os.path.join(out, relative)), read(os.path.join(self.generated, relative)))

    def test_a_link_below_the_output_root_is_refused_before_anything_is_written(self):
        # (the link, below the output root; what it leads to, below the root's parent)
        links = [
            ("src/generated/image/vantor_protocol_request", "outside"),
            ("src/generated/messages.cmake", "outside/messages.cmake"),
            # Writing korrin's header would overwrite tamsel's.
            ("src/generated/cli/quorvel___korrin___parser.h", "root/src/generated/cli/image___tamsel___parser.h"),
        ]
        for link, target in links:
            for arguments in ((), ("--check",)):
                with self.subTest(link=link, arguments=arguments):
                    parent = tempfile.mkdtemp(dir=self.scratch)
                    out = os.path.join(parent, "root")
                    shutil.copytree(self.generated, out)
                    os.makedirs(os.path.join(parent, "outside"))
                    with open(os.path.join(parent, "outside", "messages.cmake"), "w", encoding="utf-8") as handle:
                        handle.write("# hand-made\n")
                    path = os.path.join(out, link)
                    if os.path.isdir(path):
                        shutil.rmtree(path)
                    else:
                        os.remove(path)
                    os.symlink(os.path.join(parent, target), path)
                    before = snapshot(parent)

                    result = run_codegen(out, *arguments)
                    assert_refused_in_one_line(self, result, "codegen: " + link, parent, before)

    def test_what_is_no_text_file_in_a_generated_place_is_refused(self):
        for case, relative, make, named in OUTPUT_TREE_FAULTS:
            for arguments in ((), ("--check",)):
                with self.subTest(case=case, arguments=arguments):
                    out = os.path.join(tempfile.mkdtemp(dir=self.scratch), "root")
                    shutil.copytree(self.generated, out)
                    replace(os.path.join(out, relative), make)
                    before = snapshot(out)

                    result = run_codegen(out, *arguments)
                    assert_refused_in_one_line(self, result, "codegen: " + named, out, before)

    def test_a_path_that_is_not_plain_is_refused(self):
        # Schema names cannot make these any more; the last line of defence must hold anyway.
        tree = output.Tree("src/generated/cli")
        for relative in (
            "src/generated/cli/../../../evil.h",
            "src/generated/cli/../evil.h",
            "src/generated/cli/./parser.h",
            "src/generated/cli//parser.h",
            os.path.join(self.out, "src/generated/cli/parser.h"),
        ):
            with self.subTest(relative=relative):
                with self.assertRaises(output.SchemaError):
                    output.compare({relative: ""}, [tree], self.out)


IMAGE_FINGERPRINT = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582"
REQUEST = "codegen/schemas/messages/vantor_protocol_request.json"
PACKAGES = "codegen/schemas/messages/packages.json"
PACKAGE_TABLE = read(os.path.join(REPOSITORY, PACKAGES))
LONG_NUMBER = "1" * 5000

ARCHIVE_INDEX = "codegen/schemas/records/image___archive_index.json"
STABLES = "codegen/schemas/records/data___stables.json"
COLLECTION = '{"collection": {}}'
TAMSEL = "codegen/schemas/cli/tamsel.json"
CHOICE = '{"name": "op", "kind": "choice", "help": "h", "alternatives": [%s]}'
GO = '{"word": "go", "elements": []}'
OPTION = '{"name": "--out", "kind": "option", "help": "h"}'


def message_schema(members):
    return (
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {%s}}\n' % members
    )


def new_message(name):
    return "codegen/schemas/messages/%s.json" % name, (
        '{"package": "image", "message": "%s", "binary": "parse", "members": {}}\n' % name
    )


def record_schema(members):
    return '{"package": "image", "document": "archive_index", "members": {%s}}\n' % members


def grammar(module="image___tamsel___parser", prefix="image___tamsel___", elements=""):
    return '{"module": "%s", "prefix": "%s", "export_element_parsers": false, "elements": [%s]}\n' % (
        module,
        prefix,
        elements,
    )


# (case, schema file, its new text[, the file named when it is not that one]). Every fault must
# name its file.
FAULTY_SCHEMAS = [
    ("malformed JSON", REQUEST, '{"package": "image", "message": "vantor_protocol_request",\n'),
    ("not an object", REQUEST, "[]\n"),
    ("a field missing", REQUEST, '{"package": "image", "message": "vantor_protocol_request", "members": {}}\n'),
    (
        "a member named twice",
        REQUEST,
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {"name": "text", "name": "uint64"}}\n',
    ),
    (
        "a member of a wrong kind",
        REQUEST,
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {"type": {"list": ["a", "b"]}}}\n',
    ),
    (
        "variants that are not an object",
        REQUEST,
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {"type": {"group": ["list"]}}}\n',
    ),
    (
        "a property of an unknown type",
        REQUEST,
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {"size": "float"}}\n',
    ),
    (
        "a new message named twice",
        "codegen/schemas/messages/inventory.json",
        '{"package": "image", "message": "inventory", "message": "inventory", "binary": "parse", "members": {}}\n',
    ),
    (
        "a fingerprint that is not 64 hexadecimal digits",
        PACKAGES,
        # 64 characters, the last a quote.
        read(os.path.join(REPOSITORY, PACKAGES)).replace(IMAGE_FINGERPRINT, IMAGE_FINGERPRINT[:63] + '\\"'),
    ),
    (
        "a record member of a wrong kind",
        "codegen/schemas/records/image___archive_index.json",
        '{"package": "image", "document": "archive_index", "members": {"packages": {"list": {}}}}\n',
    ),
    (
        "a grammar element of a wrong kind",
        "codegen/schemas/cli/tamsel.json",
        '{"module": "m", "prefix": "p___", "export_element_parsers": false,\n'
        ' "elements": [{"name": "version", "kind": "number", "help": "h"}]}\n',
    ),
    (
        "a grammar element without help",
        "codegen/schemas/cli/tamsel.json",
        '{"module": "m", "prefix": "p___", "export_element_parsers": false,\n'
        ' "elements": [{"name": "version", "kind": "text"}]}\n',
    ),
    # Beyond the JSON reader's digit limit for integers, wherever the number stands.
    (
        "a message with a number of 5000 digits",
        REQUEST,
        '{"package": "image", "message": "vantor_protocol_request", "binary": "serialize",\n'
        ' "members": {"size": %s}}\n' % LONG_NUMBER,
    ),
    (
        "a package table with a number of 5000 digits",
        PACKAGES,
        read(os.path.join(REPOSITORY, PACKAGES)).replace('"%s"' % IMAGE_FINGERPRINT, LONG_NUMBER),
    ),
    (
        "a record with a number of 5000 digits",
        "codegen/schemas/records/image___archive_index.json",
        '{"package": "image", "document": "archive_index", "members": {"packages": [%s]}}\n' % LONG_NUMBER,
    ),
    (
        "a grammar with a number of 5000 digits",
        "codegen/schemas/cli/tamsel.json",
        '{"module": "m", "prefix": "p___", "export_element_parsers": %s, "elements": []}\n' % LONG_NUMBER,
    ),
    # Deeper than the reader's recursion limit.
    ("brackets nested 100000 deep", REQUEST, "[" * 100000 + "]" * 100000 + "\n"),
    ("objects nested 100000 deep", STABLES, '{"a": ' * 100000 + "1" + "}" * 100000),
    # A file where the schema folder belongs (the text replaces the folder).
    ("the record folder a file", "codegen/schemas/records", "{}\n"),
    ("the message folder a file", "codegen/schemas/messages", "{}\n"),
    # Names that C++ cannot take, or that become one C++ name.
    ("members that become one name", REQUEST, message_schema('"a b": "text", "a_b": "text"')),
    ("variants that become one name", REQUEST, message_schema('"type": {"group": {"a b": {}, "a_b": {}}}')),
    (
        "a property named after a collection's iteration",
        REQUEST,
        message_schema('"c": {"collection": {}}, "c_iterate": "text"'),
    ),
    (
        "variants of two groups that become one operation",
        REQUEST,
        message_schema('"g": {"group": {"a__b": {}}}, "b__g": {"group": {"a": {}}}'),
    ),
    ("a member name ending in a line break", REQUEST, message_schema('"a\\n": "text"')),
    (
        "two messages that become one name",
        "codegen/schemas/messages/vantor_protocol request.json",
        '{"package": "image", "message": "vantor_protocol request", "binary": "parse", "members": {}}\n',
        # The existing file comes after the new one.
        REQUEST,
    ),
    ("a namespace that is a keyword", PACKAGES, read(os.path.join(REPOSITORY, PACKAGES)).replace('"Image"', '"int"')),
    (
        "a fingerprint with a line break after it",
        PACKAGES,
        read(os.path.join(REPOSITORY, PACKAGES)).replace(IMAGE_FINGERPRINT, IMAGE_FINGERPRINT + "\\n"),
    ),
    ("a record member that is no name", ARCHIVE_INDEX, record_schema('"bad-name": "natural"')),
    ("record members that become one name", ARCHIVE_INDEX, record_schema('"a b": "text", "a_b": "natural"')),
    ("a record member that is a keyword", ARCHIVE_INDEX, record_schema('"delete": "text"')),
    ("a record member named like a field of the root", ARCHIVE_INDEX, record_schema('"error": "text"')),
    (
        "record collections that become one type",
        ARCHIVE_INDEX,
        record_schema('"a_": {"collection": {"b": %s}}, "a": {"collection": {"_b": %s}}' % (COLLECTION, COLLECTION)),
    ),
    ("a prefix that is no name", TAMSEL, grammar(prefix="bad prefix")),
    ("an element that is a keyword", TAMSEL, grammar(elements='{"name": "delete", "kind": "text", "help": "h"}')),
    (
        "an option and an element that become one member",
        TAMSEL,
        grammar(elements=OPTION + ', {"name": "out", "kind": "text", "help": "h"}'),
    ),
    (
        "an element named like a type its record uses",
        TAMSEL,
        grammar(elements=OPTION + ', {"name": "uint32_t", "kind": "text", "help": "h"}'),
    ),
    (
        "alternatives that become one name",
        TAMSEL,
        grammar(elements=CHOICE % '{"word": "a b", "elements": []}, {"word": "a_b", "elements": []}'),
    ),
    (
        "an element named like the choice type of another",
        TAMSEL,
        grammar(elements='{"name": "op_choice", "kind": "socket", "help": "h"}, ' + CHOICE % GO),
    ),
    ("a module named like a hand-written file", TAMSEL, grammar(module="cli_support")),
    ("the module of another grammar", TAMSEL, grammar(module="image___extractor___parser")),
    ("a choice without alternatives", TAMSEL, grammar(elements=CHOICE % "")),
    # Out of the generated directory, into the output root and beyond it.
    ("a module that climbs to the output root", TAMSEL, grammar(module="../../../evil")),
    ("a module that climbs out of the output root", TAMSEL, grammar(module="../../../../../evil")),
    # Names that pass alone but meet another grammar's, a target or a folder of the build, or the
    # generated code's own.
    ("the prefix of another grammar", TAMSEL, grammar(prefix="image___extractor___")),
    *[
        ("a message named like the build's target msg_%s" % name, *new_message(name))
        for name in ("support", "binary_support", "test_support", "test_codec", "misuse_probe", "round_trip_test")
    ],
    # A message's own test suites are named after its library.
    ("a message whose test suite is the build's target msg_misuse_test", *new_message("misuse")),
    ("a message whose library is another message's test suite", *new_message("vantor_protocol_reply_test")),
    *[
        ("a package named like the folder %s" % name, PACKAGES, PACKAGE_TABLE.replace('"image"', '"%s"' % name))
        for name in ("support", "cli")
    ],
    *[
        ("the namespace %s of the generated code" % name, PACKAGES, PACKAGE_TABLE.replace('"Image"', '"%s"' % name))
        for name in ("Imp", "Meta", "Read", "Write")
    ],
    # Valid JSON text, but no Unicode text: it cannot be ordered by its UTF-8 bytes.
    ("a member named by a lone surrogate", REQUEST, message_schema('"\\ud800": "text"')),
    ("a variant named by a lone surrogate", REQUEST, message_schema('"type": {"group": {"\\ud800": {}}}')),
    (
        "help that is a lone surrogate",
        TAMSEL,
        grammar(elements='{"name": "file", "kind": "text", "help": "\\ud800"}'),
    ),
    # The error stays on one line.
    (
        "a schema file named with a line break",
        "codegen/schemas/messages/a\nb.json",
        "{",
        "codegen/schemas/messages/a\\nb.json",
    ),
]


class GeneratorCopy:
    """The generator copied into a scratch root, with the build files whose targets it keeps clear
    of, so that its schemas can be changed."""

    def __init__(self, scratch):
        self.root = os.path.join(scratch, "repository")
        shutil.copytree(
            os.path.join(REPOSITORY, "codegen"),
            os.path.join(self.root, "codegen"),
            ignore=shutil.ignore_patterns("__pycache__"),
        )
        for top in ("src", "tests"):
            for directory, _, names in os.walk(os.path.join(REPOSITORY, top)):
                if output.BUILD_FILE in names:
                    copied = os.path.join(self.root, os.path.relpath(directory, REPOSITORY))
                    os.makedirs(copied, exist_ok=True)
                    shutil.copy(os.path.join(directory, output.BUILD_FILE), copied)

    def write(self, relative, text):
        """Writes text to relative, which may be a schema folder that the file then replaces."""
        path = os.path.join(self.root, relative)
        if os.path.isdir(path):
            shutil.rmtree(path)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)

    def run(self, out, *arguments, **options):
        return run_codegen(out, *arguments, cwd=self.root, **options)


class SchemaErrorTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="codegen_schema_")
        self.addCleanup(shutil.rmtree, self.scratch)

    def test_each_faulty_schema_is_named_with_status_2_and_nothing_is_written(self):
        for case, relative, text, *named in FAULTY_SCHEMAS:
            named = named[0] if named else relative
            for arguments in ((), ("--check",)):
                with self.subTest(case=case, arguments=arguments):
                    # The copy's parent too, for a file that would leave the output root.
                    parent = tempfile.mkdtemp(dir=self.scratch)
                    copy = GeneratorCopy(parent)
                    copy.write(relative, text)
                    before = snapshot(parent)
                    result = copy.run(os.path.join(copy.root, "out"), *arguments)
                    assert_refused_in_one_line(self, result, "codegen: %s: " % named, parent, before)

    def test_what_is_no_regular_file_where_an_input_is_read_is_refused(self):
        # Reading a FIFO would wait for a writer, and /dev/zero never ends.
        def zero(path):
            os.symlink("/dev/zero", path)

        places = [
            (REQUEST, os.mkfifo),
            ("codegen/schemas/messages/zz.json", os.mkfifo),
            (PACKAGES, os.mkfifo),
            (TAMSEL, os.mkfifo),
            (ARCHIVE_INDEX, os.mkfifo),
            # Read for the build's target names.
            ("tests/CMakeLists.txt", os.mkfifo),
            (REQUEST, zero),
            ("codegen/schemas/records/zz.json", zero),
        ]
        for relative, make in places:
            for arguments in ((), ("--check",)):
                with self.subTest(relative=relative, make=make.__name__, arguments=arguments):
                    parent = tempfile.mkdtemp(dir=self.scratch)
                    copy = GeneratorCopy(parent)
                    path = os.path.join(copy.root, relative)
                    if os.path.exists(path):
                        os.remove(path)
                    make(path)
                    before = snapshot(parent)
                    # A run takes about a second; one that waits must not hold up every case.
                    out = os.path.join(copy.root, "out")
                    result = copy.run(out, *arguments, timeout=30, preexec_fn=memory_limit)
                    named = "codegen: %s: is not a regular file" % relative
                    assert_refused_in_one_line(self, result, named, parent, before)

    def test_a_socket_inside_an_alternative_gets_its_record(self):
        copy = GeneratorCopy(self.scratch)
        socket = '{"name": "peer", "kind": "socket", "help": "h"}'
        copy.write(TAMSEL, grammar(elements=CHOICE % ('{"word": "go", "elements": [%s]}' % socket)))
        out = os.path.join(copy.root, "out")
        self.assertEqual(copy.run(out), (0, ""))
        header = read(os.path.join(out, "src/generated/cli/image___tamsel___parser.h"))
        declared = header.find("struct image___tamsel___root___op___go___peer_t {")
        self.assertNotEqual(declared, -1, header)
        self.assertLess(declared, header.index("  image___tamsel___root___op___go___peer_t peer;"))

    def test_help_reaches_the_program_as_its_utf8_bytes(self):
        # An escape followed by a digit, and characters of two, three and four bytes.
        help_text = "café2 € 1 \U0001d11e \\ \"\n"
        copy = GeneratorCopy(self.scratch)
        copy.write(TAMSEL, grammar(elements='{"name": "file", "kind": "text", "help": %s}' % json.dumps(help_text)))
        out = os.path.join(copy.root, "out")
        self.assertEqual(copy.run(out), (0, ""))
        source = read(os.path.join(out, "src/generated/cli/image___tamsel___parser.cpp"))
        row = re.search(r"cli_usage_row\(0, (.*)\);", source)
        self.assertIsNotNone(row, source)
        literals = re.findall(r'"(?:[^"\\]|\\.)*"', row.group(1))
        self.assertEqual(c_literal_bytes(literals[-1]), help_text.encode("utf-8"))

    def test_the_fingerprint_follows_the_package_table(self):
        copy = GeneratorCopy(self.scratch)
        new = IMAGE_FINGERPRINT[::-1]
        with open(os.path.join(copy.root, PACKAGES), encoding="utf-8") as handle:
            table = handle.read()
        copy.write(PACKAGES, table.replace(IMAGE_FINGERPRINT, new))
        out = os.path.join(copy.root, "out")
        self.assertEqual(copy.run(out)[0], 0)

        carriers = set()
        for directory, _, names in os.walk(out):
            for name in names:
                text = read(os.path.join(directory, name))
                self.assertNotIn(IMAGE_FINGERPRINT, text, name)
                if new in text:
                    carriers.add(os.path.relpath(os.path.join(directory, name), out))
        # The tools' records and the codecs of both image messages, in each direction.
        self.assertIn("src/tools/records/generated/fingerprints.h", carriers)
        self.assertIn("src/generated/image/vantor_protocol_request/imp___serialize_bin.cpp", carriers)
        self.assertIn("src/generated/image/vantor_protocol_reply/imp___parse_bin.cpp", carriers)


if __name__ == "__main__":
    unittest.main()
