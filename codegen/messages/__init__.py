"""The message APIs under src/generated/<package>/<message>/ with the list of them that the build
loops over, the test-only codec under tests/generated/codec/ and the round-trip tests under
tests/generated/round_trip/, from codegen/schemas/messages/."""

from codegen import output
from codegen.output import GeneratedFile, Tree

from . import emit_api, emit_bin, emit_codec, emit_round_trip, model

GENERATED_DIRECTORY = "src/generated"

# Included by src/generated/ and tests/generated/: GENERATED_MESSAGES lists <package>/<message>
# of every message, whose library msg_<message> <package>/<message>/<message>.cmake declares.
MESSAGE_LIST = GENERATED_DIRECTORY + "/messages.cmake"

# Each emitter contributes files per message, every .cpp among them a unit of the message's
# library, and may name libraries (LIBS) that those units need.
EMITTERS = [emit_api, emit_bin]


def cmake_fragment(message, units, libs):
    lines = [emit_api.banner(message, "#")]
    lines.append("add_library(%s STATIC" % message.library)
    for unit in units:
        lines.append("  ${CMAKE_CURRENT_LIST_DIR}/%s.cpp" % unit)
    lines.append(")")
    lines.append("target_link_libraries(%s PUBLIC %s)" % (message.library, " ".join(["msg_support"] + libs)))
    return "\n".join(lines) + "\n"


def message_list(messages):
    out = [output.banner(model.SCHEMA_DIR, "#")]
    out.append("# Every message as <package>/<message>: its directory below src/generated/ (its units and")
    out.append("# <message>.cmake, which declares the library msg_<message>) and below tests/generated/.")
    out.append("set(GENERATED_MESSAGES")
    for message in messages:
        out.append("  %s" % message.directory)
    out.append(")")
    return "\n".join(out) + "\n"


def files():
    """Every generated file as {path relative to the repository root: text}."""
    messages = model.load_messages(targets=output.build_targets() | {emit_codec.LIBRARY})
    result = {}
    for message in messages:
        directory = "%s/%s" % (GENERATED_DIRECTORY, message.directory)
        units = []
        libs = []
        for emitter in EMITTERS:
            for name, text in emitter.files(message).items():
                result["%s/%s" % (directory, name)] = text
                if name.endswith(".cpp"):
                    units.append(name[: -len(".cpp")])
            libs += getattr(emitter, "LIBS", [])
        result["%s/%s.cmake" % (directory, message.ident)] = cmake_fragment(message, units, libs)
    result[MESSAGE_LIST] = message_list(messages)
    result.update(emit_codec.files(messages))
    result.update(emit_round_trip.files(messages))
    return result


def trees():
    # Whole package directories, so that the units of a message no longer in the schemas count
    # as stale too.
    packages = model.load_packages()
    return [Tree("%s/%s" % (GENERATED_DIRECTORY, package)) for package in sorted(packages)] + [
        Tree(emit_codec.DIRECTORY),
        Tree(emit_round_trip.DIRECTORY),
        GeneratedFile(MESSAGE_LIST),
    ]
