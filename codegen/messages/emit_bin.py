"""Emits the binary encoder (imp___serialize_bin) or decoder (imp___parse_bin) of one message.

The schema's "binary" field says which of the two a message gets in src/generated; the test
codec (emit_codec.py) emits the other one for tests/ from the same functions, so both
directions share every layout decision made here and in support/binary_support.h.

Both walk the schema with one function per node that has members, emitted children first.
"""

from .emit_api import banner, open_namespace

# The schema's "binary" value and the unit it names.
UNIT = {"serialize": "imp___serialize_bin", "parse": "imp___parse_bin"}

LIBS = ["msg_binary_support"]

OPPOSITE = {"serialize": "parse", "parse": "serialize"}

# Per direction: the face the operation takes the root through and its unit, the stream's
# header and type.
FACE = {
    "serialize": ("Read", "imp___Iread", "toolbox/outstream_imp.h", "Outstream"),
    "parse": ("Write", "imp___Iwrite", "toolbox/instream_imp.h", "Instream"),
}


def operation(message, direction):
    return ("serialize_bin__" if direction == "serialize" else "load_bin__") + message.ident


def _support(name):
    return "binary_support::" + name


def _fingerprint_constant(message):
    return ["namespace {", "", 'constexpr char kFingerprint[] = "%s";' % message.fingerprint, ""]


def _signature(message, direction):
    face, _, _, stream = FACE[direction]
    return "void %s(%s::%s root, %s stream)" % (operation(message, direction), face, message.root.class_name, stream)


def _header(message, direction, comment):
    """The unit's header: comment, then the declaration of the operation."""
    _, face_unit, stream_header, _ = FACE[direction]
    out = [banner(message), "#pragma once", ""]
    out += ['#include "%s/%s.h"' % (message.directory, face_unit), '#include "%s"' % stream_header, ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    out += comment
    out.append("%s;" % _signature(message, direction))
    out += ["", end]
    return "\n".join(out) + "\n"


def _source(message, prefix, direction, node_function, body):
    """The unit's source: node_function(node) for every node with members, children first, then
    the operation, whose body lines are given."""
    out = [banner(message), '#include "%s%s/%s.h"' % (prefix, message.directory, UNIT[direction]), ""]
    out += ["#include <cstdint>", "", '#include "support/binary_support.h"', ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    out += _fingerprint_constant(message)
    for node in reversed(message.nodes):
        if node.members:
            out += node_function(node)
            out.append("")
    out += ["}  // namespace", ""]
    out.append("%s {" % _signature(message, direction))
    out += body
    out.append("}")
    out += ["", end]
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Encoder


def _write_property(prop, subject):
    value = "%s.get_%s()" % (subject, prop.ident)
    if prop.is_text:
        return "%s(stream, %s);" % (_support("write_text"), value)
    if prop.number.cxx_type == "int64_t":
        value = "static_cast<uint64_t>(%s)" % value
    return "%s(stream, %s);" % (_support("write_number"), value)


def _write_node(node):
    cls = node.class_name
    out = ["void write_members(Read::%s node, Outstream stream) {" % cls]
    for member in node.members:
        if member.kind == "property":
            out.append("  " + _write_property(member, "node"))
        elif member.kind == "group":
            out.append("  node.switchOn_%s(" % member.ident)
            lambdas = []
            for variant in member.variants:
                tag = "%s(stream, %d);" % (_support("write_size"), variant.tag)
                if variant.members:
                    lambdas.append(
                        [
                            "      [&](Read::%s variant) {" % variant.class_name,
                            "        " + tag,
                            "        write_members(variant, stream);",
                            "      }",
                        ]
                    )
                else:
                    lambdas.append(["      [&](Read::%s) { %s }" % (variant.class_name, tag)])
            for index, lines in enumerate(lambdas):
                if index + 1 < len(lambdas):
                    lines[-1] += ","
                else:
                    lines[-1] += ");"
                out += lines
        else:
            entry = member.entry
            out.append("  %s(stream, node.imp->_%s.size());" % (_support("write_count"), member.ident))
            out.append("  node.iterate_%s([&](Read::%s entry) {" % (member.ident, entry.class_name))
            out.append("    %s(stream, entry.getKey());" % _support("write_text"))
            if entry.members:
                out.append("    write_members(entry, stream);")
            out.append("  });")
    out.append("}")
    return out


def _serialize_header(message):
    return _header(
        message,
        "serialize",
        [
            "// Writes the message: the fingerprint of package %s, then the root's members in name" % message.package,
            "// order. Raises nothing of its own; what the stream raises passes through. Neither flushes",
            "// nor terminates the stream.",
            "// REQUIRES: root is as_readable() of a finalized owner; both stay valid for the call.",
        ],
    )


def _serialize_source(message, prefix):
    body = ["  %s(stream, kFingerprint);" % _support("write_fingerprint")]
    if message.root.members:
        body.append("  write_members(root, stream);")
    return _source(message, prefix, "serialize", _write_node, body)


# ---------------------------------------------------------------------------------------------
# Decoder


def _read_property(prop):
    if prop.is_text:
        value = "%s(stream).c_str()" % _support("read_text")
    else:
        value = "%s(stream)" % _support("read_number")
        if prop.number.cxx_type == "int64_t":
            value = "static_cast<int64_t>(%s)" % value
    return "node.set_%s(%s);" % (prop.ident, value)


def _read_node(node):
    cls = node.class_name
    out = ["void read_members(Write::%s& node, Instream stream) {" % cls]
    for member in node.members:
        if member.kind == "property":
            out.append("  " + _read_property(member))
        elif member.kind == "group":
            out.append("  switch (%s(stream)) {" % _support("read_size"))
            for variant in member.variants:
                choose = "node.setto_%s__%s()" % (variant.ident, member.ident)
                if variant.members:
                    out.append("    case %d: {  // %s" % (variant.tag, variant.name))
                    out.append("      Write::%s variant = %s;" % (variant.class_name, choose))
                    out.append("      read_members(variant, stream);")
                    out.append("      break;")
                    out.append("    }")
                else:
                    out.append("    case %d:  // %s" % (variant.tag, variant.name))
                    out.append("      %s;" % choose)
                    out.append("      break;")
            out.append("    default:")
            out.append("      %s();" % _support("fail_unknown_tag"))
            out.append("  }")
        else:
            entry = member.entry
            create = "node.createEntryIn_%s(%s(stream).c_str())" % (member.ident, _support("read_text"))
            # The count bounds nothing up front: each entry must arrive before the next is made.
            out.append("  for (uint32_t left = %s(stream); left > 0; --left) {" % _support("read_size"))
            if entry.members:
                out.append("    Write::%s entry = %s;" % (entry.class_name, create))
                out.append("    read_members(entry, stream);")
            else:
                out.append("    %s;" % create)
            out.append("  }")
    out.append("}")
    return out


def _parse_header(message):
    return _header(
        message,
        "parse",
        [
            "// Reads one whole message from stream into the empty root behind root. Pass as_writeable()",
            "// of a fresh owner as a temporary, so that this is the only handle: the root's completeness",
            "// check then runs when the caller's expression ends, every other node's inside this call.",
            "// Throws Error: kind 7 for a cut field, a foreign fingerprint or an unknown state tag, kind 1",
            "// for a key sent twice, kind 5 for a number its setter refuses, kind 10 for bytes after the",
            "// root. After a failure the tree holds what was built so far: destroy the owner unfinalized.",
        ],
    )


def _parse_source(message, prefix):
    body = ["  %s(stream, kFingerprint);" % _support("read_fingerprint")]
    if message.root.members:
        body.append("  read_members(root, stream);")
    body.append("  %s(stream);" % _support("read_end"))
    return _source(message, prefix, "parse", _read_node, body)


def unit_files(message, direction, prefix=""):
    """The unit of direction ("serialize" or "parse"); prefix is the include path of the
    directory that holds the message directory, relative to an include root."""
    unit = UNIT[direction]
    if direction == "serialize":
        header, source = _serialize_header(message), _serialize_source(message, prefix)
    else:
        header, source = _parse_header(message), _parse_source(message, prefix)
    return {unit + ".h": header, unit + ".cpp": source}


def files(message):
    return unit_files(message, message.binary)
