"""codegen --check against a generated tree in a temporary output root: a stray file in a generated
directory, a missing file and an edited file must each fail the check and be named. Nothing here
writes into the source tree."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def run_codegen(out, *arguments, cwd=REPOSITORY, command=("-m", "codegen")):
    result = subprocess.run(
        [sys.executable, "-B", *command, "--out", out, *arguments],
        cwd=cwd,
        capture_output=True,
        text=True,
    )
    return result.returncode, result.stderr


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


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
        ]
        self.add(edited, read(self.path(edited)) + "// edited\n")
        os.remove(self.path(missing))
        for relative in stale:
            self.add(relative)

        status, errors = run_codegen(self.out, "--check")
        self.assertEqual(status, 1)
        reported = [line for line in errors.splitlines() if line.startswith(("differs: ", "missing: ", "stale: "))]
        expected = ["differs: " + edited, "missing: " + missing] + ["stale: " + relative for relative in sorted(stale)]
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


if __name__ == "__main__":
    unittest.main()
