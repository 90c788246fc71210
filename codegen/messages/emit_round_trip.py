"""Emits one round-trip test per message under tests/generated/round_trip/: every variant of the
message is chosen in at least one filled tree, which is encoded, decoded by the other direction
(korrin's own or the test codec's) and encoded again; the bytes must not change.

This is the test that every message gets from its schema alone; the hand-written tests beside the
messages check the bytes themselves.
"""

from . import emit_bin, emit_codec
from .emit_api import banner

DIRECTORY = "tests/generated/round_trip"


def path(message):
    return "%s/%s_round_trip_test.cpp" % (DIRECTORY, message.directory)


def _unit_header(message, direction):
    prefix = "" if message.binary == direction else emit_codec.INCLUDE_PREFIX
    return '#include "%s%s/%s.h"' % (prefix, message.directory, emit_bin.UNIT[direction])


def _choices(message):
    """One choice per variant, which maps the groups on the variant's way from the root to the
    variants on it; every other group takes its first variant."""
    for node in message.nodes:
        if node.role != "variant":
            continue
        choice = {}
        walker = node
        while walker.role != "root":
            if walker.role == "variant":
                choice[walker.group] = walker
            walker = walker.parent
        yield choice


class _Filler:
    """The statements that fill one tree; every value differs from the others, so that a member
    read into the wrong place changes the bytes."""

    def __init__(self, choice):
        self.choice = choice
        self.chosen = []  # the variants' names, in the order they are filled
        self.handles = 0
        self.values = 0

    def _value(self, prop):
        self.values += 1
        if prop.is_text:
            return '"%s %d"' % (prop.name, self.values)
        if prop.number.cxx_type == "int64_t":
            return "-INT64_C(%d)" % (self.values + 1)
        return "UINT64_C(0xF0E0D0C0B0A09000) + %d" % self.values

    def node(self, node, handle, pad):
        out = []
        for member in node.members:
            if member.kind == "property":
                out.append("%s%s.set_%s(%s);" % (pad, handle, member.ident, self._value(member)))
            elif member.kind == "group":
                variant = self.choice.get(member, member.variants[0])
                self.chosen.append(variant.name)
                call = "%s.setto_%s__%s()" % (handle, variant.ident, member.ident)
                out += self._child(variant, call, pad)
            else:
                # Out of key order, which the encoding puts right.
                for key in ("beta", "alpha"):
                    call = '%s.createEntryIn_%s("%s")' % (handle, member.ident, key)
                    out += self._child(member.entry, call, pad)
        return out

    def _child(self, node, call, pad):
        if not node.members:
            return ["%s%s;" % (pad, call)]
        self.handles += 1
        handle = "h%d" % self.handles
        out = ["%s{" % pad, "%s  Write::%s %s = %s;" % (pad, node.class_name, handle, call)]
        out += self.node(node, handle, pad + "  ")
        out.append("%s}" % pad)
        return out


def _test(message):
    owner = message.owner_name
    root = message.root.class_name
    suite = message.ident + "_round_trip"
    out = [banner(message)]
    out.append("// Every variant: filled, encoded, decoded by the other direction, encoded again.")
    out += ["#include <gtest/gtest.h>", "", "#include <cstdint>", "#include <string>", ""]
    out += ['#include "%s/imp___managed.h"' % message.directory]
    out += [_unit_header(message, "parse"), _unit_header(message, "serialize")]
    out += ['#include "toolbox/basic_types.h"', '#include "toolbox/instream_imp.h"']
    out += ['#include "toolbox/outstream_imp.h"', ""]
    out += ["namespace {", "", "using namespace %s;" % message.namespace, ""]
    out += emit_codec.encode_function(message, "encode", owner)
    out.append("")
    out.append("struct Case {")
    out.append("  const char* variants;")
    out.append("  void (*fill)(Write::%s root);" % root)
    out.append("};")
    out.append("")
    out.append("const Case kCases[] = {")
    seen = set()
    for choice in _choices(message):
        filler = _Filler(choice)
        body = filler.node(message.root, "root", "       ")
        if tuple(body) in seen:
            continue
        seen.add(tuple(body))
        out.append('    {"%s", [](Write::%s root) {' % (" ".join(filler.chosen), root))
        out += body
        out.append("     }},")
    out.append("};")
    out.append("")
    out.append("TEST(%s, EveryVariantComesBackAsTheSameBytes) {" % suite)
    out.append("  for (const Case& c : kCases) {")
    out.append("    SCOPED_TRACE(c.variants);")
    out.append("    %s sent;" % owner)
    out.append("    c.fill(sent.as_writeable());")
    out.append("    const std::string bytes = encode(sent);")
    out.append("    %s received;" % owner)
    out.append("    try {")
    out.append("      InstreamMemImpl memory(bytes.data(), bytes.size());")
    out.append("      %s(received.as_writeable(), memory.stream());" % emit_bin.operation(message, "parse"))
    out.append("    } catch (Error& error) {")
    out.append('      ADD_FAILURE() << "not decoded: " << error.message;')
    out.append("      continue;")
    out.append("    }")
    out.append("    EXPECT_EQ(encode(received), bytes);")
    out.append("  }")
    out.append("}")
    out += ["", "}  // namespace"]
    return "\n".join(out) + "\n"


def files(messages):
    return {path(message): _test(message) for message in messages}
