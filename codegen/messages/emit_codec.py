"""Emits the test-only codec under tests/generated/codec/: for every message the direction that
korrin lacks (encoders of objects and replies, decoders of requests and commands), made by the
same emit_bin functions, plus helpers that turn an owner into bytes and bytes into an owner.

Library msg_test_codec; include "codec/test_codec.h" (include root tests/generated).
"""

from codegen import output

from . import emit_bin, model
from .emit_api import banner, open_namespace

DIRECTORY = "tests/generated/codec"
INCLUDE_PREFIX = "codec/"
LIBRARY = "msg_test_codec"


def _direction(message):
    return emit_bin.OPPOSITE[message.binary]


def _encode_name(message):
    return "encode_" + message.ident


def _decode_name(message):
    return "decode_" + message.ident


def encode_function(message, name, owner):
    """The lines of a function that finalizes an owner and returns its encoded bytes."""
    return [
        "std::string %s(%s& owner) {" % (name, owner),
        "  owner.finalize();",
        "  OutstreamMemImpl memory(0);",
        "  %s(owner.as_readable(), memory.stream());" % emit_bin.operation(message, "serialize"),
        "  memory.finalize(false);",
        "  return std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length());",
        "}",
    ]


def _header(message):
    direction = _direction(message)
    owner = message.owner_name
    root = message.root.class_name
    out = [banner(message), "#pragma once", ""]
    out += ["#include <cstddef>"]
    out += ["#include <functional>"] if direction == "serialize" else []
    out += ["#include <memory>"] if direction == "parse" else []
    out += ["#include <string>"] if direction == "serialize" else ["#include <string_view>"]
    out += ["", '#include "%s/imp___managed.h"' % message.directory]
    out += ['#include "%s%s/%s.h"' % (INCLUDE_PREFIX, message.directory, emit_bin.UNIT[direction]), ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    if direction == "serialize":
        out.append("// The encoded message in owner. Finalizes owner first (finalizing twice changes nothing).")
        out.append("// REQUIRES: no write handle on owner's tree is alive.")
        out.append("std::string %s(%s& owner);" % (_encode_name(message), owner))
        out.append("")
        out.append("// Fills a fresh owner through fill and returns its encoded message. The handle fill gets is")
        out.append("// the only one on the root; its release after fill checks that the root is complete.")
        out.append(
            "std::string %s(const std::function<void(Write::%s root)>& fill);" % (_encode_name(message), root)
        )
    else:
        out.append("// Decodes one whole message (bytes are lent for the call) into a fresh owner and finalizes")
        out.append("// it: read it through as_readable(). Throws the Error of %s" % emit_bin.operation(message, "parse"))
        out.append("// for bytes that are not exactly one valid message.")
        out.append("std::unique_ptr<%s> %s(const void* bytes, size_t size);" % (owner, _decode_name(message)))
        out.append("std::unique_ptr<%s> %s(std::string_view bytes);" % (owner, _decode_name(message)))
    out += ["", end]
    return "\n".join(out) + "\n"


def _source(message):
    direction = _direction(message)
    owner = message.owner_name
    root = message.root.class_name
    out = [banner(message), '#include "%s%s/test_codec.h"' % (INCLUDE_PREFIX, message.directory), ""]
    if direction == "serialize":
        out += ['#include "toolbox/outstream_imp.h"', ""]
    else:
        out += ['#include "toolbox/instream_imp.h"', ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    if direction == "serialize":
        out += encode_function(message, _encode_name(message), owner)
        out.append("")
        out.append(
            "std::string %s(const std::function<void(Write::%s root)>& fill) {" % (_encode_name(message), root)
        )
        out.append("  %s owner;" % owner)
        out.append("  fill(owner.as_writeable());")
        out.append("  return %s(owner);" % _encode_name(message))
        out.append("}")
    else:
        out.append("std::unique_ptr<%s> %s(const void* bytes, size_t size) {" % (owner, _decode_name(message)))
        out.append("  auto owner = std::make_unique<%s>();" % owner)
        out.append("  InstreamMemImpl memory(bytes, size);")
        out.append("  %s(owner->as_writeable(), memory.stream());" % emit_bin.operation(message, "parse"))
        out.append("  owner->finalize();")
        out.append("  return owner;")
        out.append("}")
        out.append("")
        out.append("std::unique_ptr<%s> %s(std::string_view bytes) {" % (owner, _decode_name(message)))
        out.append("  return %s(bytes.data(), bytes.size());" % _decode_name(message))
        out.append("}")
    out += ["", end]
    return "\n".join(out) + "\n"


def _umbrella(messages):
    out = [output.banner(model.SCHEMA_DIR), "//"]
    out.append("// Test-only codec: the encoders of objects and replies and the decoders of requests and")
    out.append("// commands that korrin does not have, with helpers from owners to bytes and back. Each")
    out.append("// lives in its message's namespace:")
    for message in messages:
        if _direction(message) == "serialize":
            out.append("//   %s(owner or fill function) -> std::string" % _encode_name(message))
        else:
            out.append("//   %s(bytes) -> finalized owner" % _decode_name(message))
    out.append("// Decoding throws Error for anything but exactly one valid message; the texts are those of")
    out.append("// korrin's own decoders. Not for korrin: link %s from tests only." % LIBRARY)
    out += ["#pragma once", ""]
    for message in messages:
        out.append('#include "%s%s/test_codec.h"' % (INCLUDE_PREFIX, message.directory))
    return "\n".join(out) + "\n"


def _cmake(messages):
    out = [output.banner(model.SCHEMA_DIR, "#")]
    out.append("# The test-only codec; never linked into korrin.")
    out.append("add_library(%s STATIC" % LIBRARY)
    for message in messages:
        for unit in (emit_bin.UNIT[_direction(message)], "test_codec"):
            out.append("  ${CMAKE_CURRENT_LIST_DIR}/%s/%s.cpp" % (message.directory, unit))
    out.append(")")
    out.append("target_include_directories(%s PUBLIC ${CMAKE_SOURCE_DIR}/tests/generated)" % LIBRARY)
    libs = " ".join([m.library for m in messages] + emit_bin.LIBS)
    out.append("target_link_libraries(%s PUBLIC %s)" % (LIBRARY, libs))
    return "\n".join(out) + "\n"


def files(messages):
    """Every codec file, by path relative to the repository root."""
    result = {}
    for message in messages:
        directory = "%s/%s" % (DIRECTORY, message.directory)
        for name, text in emit_bin.unit_files(message, _direction(message), INCLUDE_PREFIX).items():
            result["%s/%s" % (directory, name)] = text
        result["%s/test_codec.h" % directory] = _header(message)
        result["%s/test_codec.cpp" % directory] = _source(message)
    result["%s/test_codec.h" % DIRECTORY] = _umbrella(messages)
    result["%s/codec.cmake" % DIRECTORY] = _cmake(messages)
    return result
