"""Generates the message API units under src/generated/<package>/<message>/, and the test-only
codec under tests/generated/codec/, from the schema tables in schemas/. The output is checked
in, so building needs no Python.

    generate.py            rewrite every generated file
    generate.py --check    report generated files that differ from what would be written
"""

import argparse
import os
import sys

from codegen.messages import emit_api, emit_bin, emit_codec, model

REPOSITORY_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATED_DIRECTORY = "src/generated"

# Each emitter contributes files per message, every .cpp among them a unit of the message's
# library, and may name libraries (LIBS) that those units need.
EMITTERS = [emit_api, emit_bin]


def cmake_fragment(message, units, libs):
    lines = [emit_api.banner(message, "#").rstrip("\n")]
    lines.append("add_library(%s STATIC" % message.library)
    for unit in units:
        lines.append("  ${CMAKE_CURRENT_LIST_DIR}/%s.cpp" % unit)
    lines.append(")")
    lines.append("target_link_libraries(%s PUBLIC %s)" % (message.library, " ".join(["msg_support"] + libs)))
    return "\n".join(lines) + "\n"


def render(messages):
    """Every generated file as {path relative to the repository root: text}."""
    result = {}
    for message in messages:
        directory = os.path.join(GENERATED_DIRECTORY, message.directory)
        units = []
        libs = []
        for emitter in EMITTERS:
            for name, text in emitter.files(message).items():
                result[os.path.join(directory, name)] = text
                if name.endswith(".cpp"):
                    units.append(name[: -len(".cpp")])
            libs += getattr(emitter, "LIBS", [])
        result[os.path.join(directory, message.ident + ".cmake")] = cmake_fragment(message, units, libs)
    result.update(emit_codec.files(messages))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--out", default=REPOSITORY_ROOT, help="repository root to write under")
    args = parser.parse_args()

    files = render(model.load_messages())
    stale = []
    for relative, text in sorted(files.items()):
        path = os.path.join(args.out, relative)
        try:
            with open(path, encoding="utf-8", newline="") as handle:
                current = handle.read()
        except FileNotFoundError:
            current = None
        if current == text:
            continue
        if args.check:
            stale.append(relative)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as handle:
            handle.write(text)
    if stale:
        for relative in stale:
            print("out of date: %s" % relative)
        print("run src/generated/generator/generate.py and commit the result")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
