"""Generates the checked-in message APIs with their list and round-trip tests, the test-only
codec, the command-line parsers and the tools' record types and fingerprints from the schemas in
codegen/schemas/. Building needs no Python.

Run from the repository root (python3 <root>/codegen works from anywhere):
    python3 -m codegen            rewrite every generated file that differs or is missing, and
                                  remove the leftovers of interrupted runs
    python3 -m codegen --check    write nothing; exit 1 listing every generated file that
                                  differs, is missing, or is stale: a file in a generated
                                  directory that no generator produces, and every leftover

Stale files are never deleted here: they might be hand-written work put in the wrong place. A
leftover is the generator's own: a .codegen-*.tmp file that a run killed in mid-write left
beside a generated file. SIGINT, SIGTERM and SIGHUP end a run by that signal, with one line,
once the file being written is removed. A run holds a lock on the output root while it reads and
writes the generated files, so that a second run waits for it instead of taking its temporary
file for a leftover.

A faulty schema, or a generated file's place in the output tree that cannot take it, ends the
run with status 2 and one line naming it, before anything is written. A generated file that
cannot be written ends it likewise; the files written before it are whole, and it keeps its old
text.
"""

import argparse
import sys

from codegen import cli, messages, records
from codegen.output import COMMAND, REPOSITORY_ROOT, SchemaError, one_line, update

GENERATORS = [messages, cli, records]


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m codegen", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument(
        "--out", default=REPOSITORY_ROOT, help="root that holds the generated directories (default: this repository)"
    )
    args = parser.parse_args(argv)

    try:
        files = {}
        trees = []
        for generator in GENERATORS:
            files.update(generator.files())
            trees += generator.trees()
        differ, missing, stale, leftovers = update(files, trees, args.out, args.check)
    except SchemaError as error:
        print("codegen: %s" % error, file=sys.stderr)
        return 2

    for label, paths in (("differs", differ), ("missing", missing), ("stale", stale), ("leftover", leftovers)):
        for path in paths:
            print("%s: %s" % (label, one_line(path)), file=sys.stderr)
    if differ or missing:
        print("run python3 -m codegen and commit the result", file=sys.stderr)
    if stale:
        print("no generator produces the stale files any more: delete them", file=sys.stderr)
    if leftovers:
        print("an interrupted run left the leftover files: run %s to remove them" % COMMAND, file=sys.stderr)
    return 1 if differ or missing or stale or leftovers else 0
