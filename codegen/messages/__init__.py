"""The message APIs under src/generated/<package>/<message>/ and the test-only codec under
tests/generated/codec/, from codegen/schemas/messages/."""

from codegen.output import Tree

from . import emit_api, emit_bin, emit_codec, model

GENERATED_DIRECTORY = "src/generated"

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


def files():
    """Every generated file as {path relative to the repository root: text}."""
    messages = model.load_messages()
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
    result.update(emit_codec.files(messages))
    return result


def trees():
    # Whole package directories, so that the units of a message no longer in the schemas count
    # as stale too.
    packages = model.load_packages()
    return [Tree("%s/%s" % (GENERATED_DIRECTORY, package)) for package in sorted(packages)] + [
        Tree(emit_codec.DIRECTORY)
    ]
