"""Emits the API units of one message: imp___internal (Imp), imp___Iread (Read),
imp___Iwrite (Write), imp___managed (the owner) and imp___meta (Meta).

The emitted code stays thin: counting, misuse texts and collection handling live in the
hand-written src/generated/support/message_support.h.
"""

from codegen import output

EXCEPTION = "DebugPropertyValidationException"


def banner(message, comment="//"):
    return output.banner(message.schema_file, comment)


def include(message, unit):
    return '#include "%s/%s.h"' % (message.directory, unit)


def value_type(prop):
    return "const char*" if prop.is_text else prop.number.cxx_type


def parent_class(node):
    return node.class_name if node.role == "root" else node.parent.class_name


def enum_value(node, group, variant, imp_prefix):
    """The enumerator of variant; imp_prefix None means inside the node's own members."""
    if imp_prefix is None:
        return "%s::___%s" % (group.enum_name, variant.ident)
    return "%s%s::%s::___%s" % (imp_prefix, node.class_name, group.enum_name, variant.ident)


def union_member(variant):
    # Variant names may be C++ keywords (delete), so the pointer members carry a prefix.
    return "p_" + variant.ident


def group_switch(out, indent, node, group, subject, imp_prefix, case_lines):
    """A switch over the chosen variant of group; subject is the expression of the node."""
    pad = " " * indent
    out.append("%sswitch (%sstate_%s) {" % (pad, subject, group.ident))
    for variant in group.variants:
        out.append("%s  case %s:" % (pad, enum_value(node, group, variant, imp_prefix)))
        child = "%s_%s.%s" % (subject, group.ident, union_member(variant))
        for line in case_lines(variant, child):
            out.append("%s    %s" % (pad, line))
        out.append("%s    break;" % pad)
    out.append("%s}" % pad)


def children_walk(out, node, subject, imp_prefix, call, entry="entry.second"):
    """Visits the chosen variant of each assigned group, then each entry in key order."""
    for group in node.groups:
        out.append("  if (%sisset_%s) {" % (subject, group.ident))
        group_switch(out, 4, node, group, subject, imp_prefix, lambda v, child: [call(child)])
        out.append("  }")
    for collection in node.collections:
        out.append("  for (const auto& entry : %s_%s) %s" % (subject, collection.ident, call(entry)))


def open_namespace(message, face=None):
    name = message.namespace + ("::" + face if face else "")
    return "namespace %s {" % name, "}  // namespace %s" % name


# ---------------------------------------------------------------------------------------------
# Imp


def imp_class_comment(message, node):
    if node.role == "root":
        return "// The message root; owned by %s." % message.owner_name
    if node.role == "variant":
        return "// Variant %s of %s's group %s; owned by its holder." % (
            node.name,
            node.parent.class_name,
            node.group.name,
        )
    return "// Entry of %s's collection %s; owned by its holder." % (node.parent.class_name, node.collection.name)


def imp_header(message):
    out = [banner(message), "#pragma once", ""]
    out += ["#include <cstdint>"]
    if message.collections:
        out += ["#include <functional>"]
    out += ["", '#include "support/message_support.h"', '#include "toolbox/basic_types.h"', ""]
    begin, end = open_namespace(message, "Imp")
    out += [begin, ""]
    out += ["// Thrown right after a builder misuse has been reported on standard output.", "class %s {};" % EXCEPTION, ""]
    out.append("// Storage nodes. Every class has the completeness check arepropsset, which reports the first")
    out.append("// unassigned property or group, and the write-closed check iswriteclosed, which reports the")
    out.append("// first node of its subtree, depth first, with open write handles or a count below 0.")
    out.append("// Both print their line and throw %s." % EXCEPTION)
    out.append("")
    for node in message.nodes:
        out.append("class %s;" % node.class_name)
    out.append("")
    for node in message.nodes:
        cls = node.class_name
        out.append(imp_class_comment(message, node))
        out.append("class %s {" % cls)
        out.append(" public:")
        for group in node.groups:
            out.append("  enum class %s : uint32_t {" % group.enum_name)
            for variant in group.variants:
                out.append("    ___%s = %d," % (variant.ident, variant.tag))
            out.append("  };")
            out.append("  union U_%s {" % group.ident)
            for variant in group.variants:
                out.append("    %s* %s;" % (variant.class_name, union_member(variant)))
            out.append("  };")
            out.append("")
        if node.role == "root":
            out.append("  %s();" % cls)
        else:
            out.append("  explicit %s(%s* holder);" % (cls, node.parent.class_name))
        out.append("  ~%s();" % cls)
        out.append("  %s(const %s&) = delete;" % (cls, cls))
        out.append("  %s& operator=(const %s&) = delete;" % (cls, cls))
        out.append("")
        out.append("  void arepropsset() const;")
        out.append("  void iswriteclosed() const;")
        for collection in node.collections:
            entry = collection.entry.class_name
            out.append("  // The entry of key; Error kind 0 when there is none.")
            out.append("  const %s* _%s_findEntry(const char* key) const;" % (entry, collection.ident))
            out.append("  // Calls visit for every entry in ascending byte order of the keys.")
            out.append(
                "  void _%s_iterate(const std::function<void(const char* key, %s* entry)>& visit);"
                % (collection.ident, entry)
            )
        out.append("")
        out.append("  int64_t write_handles;")
        if node.role == "entry":
            out.append("  String key;")
        out.append("  %s* parent;" % parent_class(node))
        for member in node.members:
            if member.kind == "property":
                out.append("  bool isset_%s;" % member.ident)
                out.append("  %s _%s;" % ("String" if member.is_text else member.number.cxx_type, member.ident))
            elif member.kind == "group":
                out.append("  bool isset_%s;" % member.ident)
                out.append("  %s state_%s;" % (member.enum_name, member.ident))
                out.append("  U_%s _%s;  // owned; meaningful only while isset_%s" % (member.ident, member.ident, member.ident))
            else:
                out.append(
                    "  message_support::Collection<%s> _%s;" % (member.entry.class_name, member.ident)
                )
        out.append("};")
        out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def imp_source(message):
    out = [banner(message), include(message, "imp___internal"), ""]
    begin, end = open_namespace(message, "Imp")
    out += [begin, ""]
    for node in message.nodes:
        cls = node.class_name
        inits = ["write_handles(0)"]
        if node.role == "entry":
            inits.append("key()")
        inits.append("parent(%s)" % ("this" if node.role == "root" else "holder"))
        for member in node.members:
            if member.kind == "property":
                inits.append("isset_%s(false)" % member.ident)
                inits.append("_%s(%s)" % (member.ident, "" if member.is_text else "0"))
            elif member.kind == "group":
                inits += ["isset_%s(false)" % member.ident, "state_%s()" % member.ident, "_%s()" % member.ident]
            else:
                inits.append("_%s()" % member.ident)
        signature = "%s::%s(%s)" % (cls, cls, "" if node.role == "root" else "%s* holder" % node.parent.class_name)
        out.append("%s" % signature)
        joined = ", ".join(inits)
        if len(joined) <= 90:
            out.append("    : %s {}" % joined)
        else:
            out.append("    : %s," % inits[0])
            for init in inits[1:-1]:
                out.append("      %s," % init)
            out.append("      %s {}" % inits[-1])
        out.append("")

        if node.groups:
            out.append("%s::~%s() {" % (cls, cls))
            for group in node.groups:
                out.append("  if (isset_%s) {" % group.ident)
                group_switch(out, 4, node, group, "", None, lambda v, child: ["delete %s;" % child])
                out.append("  }")
            out.append("}")
        else:
            out.append("%s::~%s() = default;" % (cls, cls))
        out.append("")

        checked = node.checked_members
        if checked:
            out.append("void %s::arepropsset() const {" % cls)
            for member in checked:
                out.append(
                    '  if (!isset_%s) message_support::not_assigned<%s>("%s");' % (member.ident, EXCEPTION, member.name)
                )
            out.append("}")
        else:
            out.append("void %s::arepropsset() const {}" % cls)
        out.append("")

        out.append("void %s::iswriteclosed() const {" % cls)
        out.append('  message_support::check_write_closed<%s>(write_handles, "%s");' % (EXCEPTION, cls))
        children_walk(out, node, "", None, lambda child: "%s->iswriteclosed();" % child)
        out.append("}")
        out.append("")

        for collection in node.collections:
            entry = collection.entry.class_name
            out.append("const %s* %s::_%s_findEntry(const char* key) const {" % (entry, cls, collection.ident))
            out.append('  return message_support::find_entry(_%s, key, "%s");' % (collection.ident, collection.name))
            out.append("}")
            out.append("")
            out.append(
                "void %s::_%s_iterate(const std::function<void(const char* key, %s* entry)>& visit) {"
                % (cls, collection.ident, entry)
            )
            out.append("  for (const auto& entry : _%s) visit(entry.first, entry.second.get());" % collection.ident)
            out.append("}")
            out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Read


def callback_name(variant):
    return "on_" + variant.ident


def switch_parameters(group, with_names):
    params = []
    for variant in group.variants:
        param = "const std::function<void(%s)>&" % variant.class_name
        if with_names:
            param += " " + callback_name(variant)
        params.append(param)
    return params


def handle_header(message, face, system_headers, comment):
    """The lines of a handle header up to its classes: the includes, the face's namespace, the
    comment on its handles and a declaration of every class. Returns them and the namespace's end."""
    out = [banner(message), "#pragma once", ""]
    out += ["#include <%s>" % name for name in system_headers]
    out += ["", include(message, "imp___internal"), ""]
    begin, end = open_namespace(message, face)
    out += [begin, ""]
    out += comment
    out.append("")
    for node in message.nodes:
        out.append("class %s;" % node.class_name)
    out.append("")
    return out, end


def read_header(message):
    comment = [
        "// Read views: one pointer to a node, copied freely, counting nothing. A view and every",
        "// text it lends stay valid until the owner of the tree is destroyed.",
    ]
    out, end = handle_header(message, "Read", ["cstdint", "functional"], comment)
    for node in message.nodes:
        cls = node.class_name
        out.append("class %s {" % cls)
        out.append(" public:")
        out.append("  explicit %s(const Imp::%s* node);" % (cls, cls))
        if node.role != "root":
            out.append("")
            out.append("  %s getParent() const;" % node.parent.class_name)
        if node.role == "entry":
            out.append("  const char* getKey() const;")
        for prop in node.properties:
            out.append("  %s get_%s() const;" % (value_type(prop), prop.ident))
        for group in node.groups:
            out.append("")
            out.append("  // Calls only the callback of the chosen variant; none while no variant is chosen.")
            params = switch_parameters(group, True)
            out.append("  void switchOn_%s(%s) const;" % (group.ident, (",\n" + " " * (17 + len(group.ident))).join(params)))
            out.append("  // The chosen variant; any other fails with Error kind 6.")
            for variant in group.variants:
                out.append("  %s to_%s__%s() const;" % (variant.class_name, variant.ident, group.ident))
        for collection in node.collections:
            out.append("")
            out.append("  // Calls visit for every entry in ascending byte order of the keys.")
            out.append(
                "  void iterate_%s(const std::function<void(%s)>& visit) const;"
                % (collection.ident, collection.entry.class_name)
            )
        out.append("")
        out.append("  const Imp::%s* imp;" % cls)
        out.append("};")
        out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def read_source(message):
    out = [banner(message), include(message, "imp___Iread"), ""]
    begin, end = open_namespace(message, "Read")
    out += [begin, ""]
    for node in message.nodes:
        cls = node.class_name
        out.append("%s::%s(const Imp::%s* node) : imp(node) {}" % (cls, cls, cls))
        out.append("")
        if node.role != "root":
            parent = node.parent.class_name
            out.append("%s %s::getParent() const { return %s(imp->parent); }" % (parent, cls, parent))
            out.append("")
        if node.role == "entry":
            out.append("const char* %s::getKey() const { return imp->key.get_unmanaged_string(); }" % cls)
            out.append("")
        for prop in node.properties:
            value = "imp->_%s%s" % (prop.ident, ".get_unmanaged_string()" if prop.is_text else "")
            out.append("%s %s::get_%s() const { return %s; }" % (value_type(prop), cls, prop.ident, value))
            out.append("")
        for group in node.groups:
            params = switch_parameters(group, True)
            indent = " " * (len("void %s::switchOn_%s(" % (cls, group.ident)))
            out.append("void %s::switchOn_%s(%s) const {" % (cls, group.ident, (",\n" + indent).join(params)))
            out.append("  if (!imp->isset_%s) return;" % group.ident)
            group_switch(
                out,
                2,
                node,
                group,
                "imp->",
                "Imp::",
                lambda v, child: ["%s(%s(%s));" % (callback_name(v), v.class_name, child)],
            )
            out.append("}")
            out.append("")
            for variant in group.variants:
                out.append("%s %s::to_%s__%s() const {" % (variant.class_name, cls, variant.ident, group.ident))
                out.append(
                    "  if (!imp->isset_%s || imp->state_%s != %s) {"
                    % (group.ident, group.ident, enum_value(node, group, variant, "Imp::"))
                )
                out.append("    message_support::fail_invalid_cast();")
                out.append("  }")
                out.append("  return %s(imp->_%s.%s);" % (variant.class_name, group.ident, union_member(variant)))
                out.append("}")
                out.append("")
        for collection in node.collections:
            entry = collection.entry.class_name
            out.append(
                "void %s::iterate_%s(const std::function<void(%s)>& visit) const {" % (cls, collection.ident, entry)
            )
            out.append("  for (const auto& entry : imp->_%s) visit(%s(entry.second.get()));" % (collection.ident, entry))
            out.append("}")
            out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Write


def write_header(message):
    comment = [
        "// Write handles: one pointer to a node, owning nothing, counted in the node's write_handles.",
        "// Releasing the last handle on a node checks that all its properties and groups are",
        "// assigned; a failure prints its line and ends the process, unless an Error exists.",
    ]
    out, end = handle_header(message, "Write", ["cstdint"], comment)
    for node in message.nodes:
        cls = node.class_name
        out.append("class %s {" % cls)
        out.append(" public:")
        out.append("  explicit %s(Imp::%s* node);" % (cls, cls))
        out.append("  %s(const %s& other);" % (cls, cls))
        out.append("  // Exchanges nodes with other, which then releases this handle's old node.")
        out.append("  %s& operator=(%s other);" % (cls, cls))
        out.append("  ~%s();" % cls)
        if node.properties:
            out.append("")
            out.append("  // Each property is assigned once; a second call prints the misuse and throws")
            out.append("  // Imp::%s. A text must not be null; it is copied." % EXCEPTION)
            for prop in node.properties:
                if prop.number is not None and prop.number.natural:
                    out.append("  // 0 fails with Error kind 5 and leaves the property assigned without a value.")
                out.append("  void set_%s(%s value);" % (prop.ident, value_type(prop)))
        for group in node.groups:
            out.append("")
            out.append("  // Chooses the variant once; a second choice prints the misuse and throws")
            out.append("  // Imp::%s." % EXCEPTION)
            for variant in group.variants:
                out.append("  %s setto_%s__%s();" % (variant.class_name, variant.ident, group.ident))
            out.append("  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.")
            for variant in group.variants:
                out.append("  %s to_%s__%s();" % (variant.class_name, variant.ident, group.ident))
        for collection in node.collections:
            entry = collection.entry.class_name
            out.append("")
            out.append("  // A new entry under a copy of key (not null); a present key fails with Error kind 1.")
            out.append("  %s createEntryIn_%s(const char* key);" % (entry, collection.ident))
            out.append("  // The entry of key, created when missing.")
            out.append("  %s createEntryIfNotExistsIn_%s(const char* key);" % (entry, collection.ident))
        out.append("")
        out.append("  Imp::%s* imp;" % cls)
        out.append("};")
        out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def write_source(message):
    out = [banner(message), include(message, "imp___Iwrite"), "", "#include <utility>", ""]
    begin, end = open_namespace(message, "Write")
    out += [begin, ""]
    misuse = "Imp::" + EXCEPTION
    numbers = message.number_types
    if numbers:
        out.append("namespace {")
        out.append("")
        for number in numbers:
            if number.natural:
                out.append("void %s(%s value) { message_support::validate_natural(value); }" % (number.validator, number.cxx_type))
            else:
                out.append("void %s(%s) {}" % (number.validator, number.cxx_type))
            out.append("")
        out.append("}  // namespace")
        out.append("")
    for node in message.nodes:
        cls = node.class_name
        out.append("%s::%s(Imp::%s* node) : imp(node) { message_support::acquire(imp); }" % (cls, cls, cls))
        out.append("")
        out.append("%s::%s(const %s& other) : imp(other.imp) { message_support::acquire(imp); }" % (cls, cls, cls))
        out.append("")
        out.append("%s& %s::operator=(%s other) {" % (cls, cls, cls))
        out.append("  std::swap(imp, other.imp);")
        out.append("  return *this;")
        out.append("}")
        out.append("")
        out.append("%s::~%s() { message_support::release(imp); }" % (cls, cls))
        out.append("")
        for prop in node.properties:
            out.append("void %s::set_%s(%s value) {" % (cls, prop.ident, value_type(prop)))
            out.append(
                '  if (imp->isset_%s) message_support::reassigning<%s>("%s");' % (prop.ident, misuse, prop.name)
            )
            out.append("  imp->isset_%s = true;" % prop.ident)
            if prop.is_text:
                out.append("  imp->_%s.copy_from(value);" % prop.ident)
            else:
                out.append("  %s(value);" % prop.number.validator)
                out.append("  imp->_%s = value;" % prop.ident)
            out.append("}")
            out.append("")
        for group in node.groups:
            for variant in group.variants:
                vcls = variant.class_name
                out.append("%s %s::setto_%s__%s() {" % (vcls, cls, variant.ident, group.ident))
                out.append(
                    '  if (imp->isset_%s) message_support::reassigning<%s>("%s");' % (group.ident, misuse, group.name)
                )
                out.append("  Imp::%s* chosen = new Imp::%s(imp);" % (vcls, vcls))
                out.append("  imp->state_%s = %s;" % (group.ident, enum_value(node, group, variant, "Imp::")))
                out.append("  imp->_%s.%s = chosen;" % (group.ident, union_member(variant)))
                out.append("  imp->isset_%s = true;" % group.ident)
                out.append("  return %s(chosen);" % vcls)
                out.append("}")
                out.append("")
            for variant in group.variants:
                vcls = variant.class_name
                out.append("%s %s::to_%s__%s() {" % (vcls, cls, variant.ident, group.ident))
                out.append("  if (!imp->isset_%s) return setto_%s__%s();" % (group.ident, variant.ident, group.ident))
                out.append(
                    "  if (imp->state_%s != %s) message_support::fail_other_state();"
                    % (group.ident, enum_value(node, group, variant, "Imp::"))
                )
                out.append("  return %s(imp->_%s.%s);" % (vcls, group.ident, union_member(variant)))
                out.append("}")
                out.append("")
        for collection in node.collections:
            entry = collection.entry.class_name
            for operation, reuse in (("createEntryIn_", "false"), ("createEntryIfNotExistsIn_", "true")):
                out.append("%s %s::%s%s(const char* key) {" % (entry, cls, operation, collection.ident))
                out.append("  return %s(message_support::create_entry(" % entry)
                out.append('      imp->_%s, imp, key, "%s", %s));' % (collection.ident, collection.path, reuse))
                out.append("}")
                out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Owner and Meta


def managed_header(message):
    owner = message.owner_name
    root = message.root.class_name
    out = [banner(message), "#pragma once", "", "#include <memory>", ""]
    out += [include(message, "imp___Iread"), include(message, "imp___Iwrite"), ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    out.append("// Owns one message tree from its construction to its destruction.")
    out.append("class %s {" % owner)
    out.append(" public:")
    out.append("  %s();" % owner)
    out.append("  // Frees the whole tree, also a half-built one.")
    out.append("  // REQUIRES: every write handle on the tree has been released.")
    out.append("  ~%s();" % owner)
    out.append("  %s(const %s&) = delete;" % (owner, owner))
    out.append("  %s& operator=(const %s&) = delete;" % (owner, owner))
    out.append("")
    out.append("  // A new counted write handle on the root.")
    out.append("  Write::%s as_writeable();" % root)
    out.append("  // Closes the tree. A write handle still open anywhere in it (or a count below 0) is")
    out.append("  // printed and throws Imp::%s; the tree then stays open." % EXCEPTION)
    out.append("  void finalize();")
    out.append("  // REQUIRES: finalize() has succeeded (checked in every build).")
    out.append("  Read::%s as_readable() const;" % root)
    out.append("")
    out.append("  std::unique_ptr<Imp::%s> root;" % root)
    out.append("  bool meta_data_processed;")
    out.append("};")
    out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def managed_source(message):
    owner = message.owner_name
    root = message.root.class_name
    out = [banner(message), include(message, "imp___managed"), ""]
    out += [include(message, "imp___meta"), '#include "toolbox/check.h"', ""]
    begin, end = open_namespace(message)
    out += [begin, ""]
    out.append("%s::%s() : root(std::make_unique<Imp::%s>()), meta_data_processed(false) {}" % (owner, owner, root))
    out.append("")
    out.append("%s::~%s() = default;" % (owner, owner))
    out.append("")
    out.append("Write::%s %s::as_writeable() { return Write::%s(root.get()); }" % (root, owner, root))
    out.append("")
    out.append("void %s::finalize() {" % owner)
    out.append("  root->iswriteclosed();")
    out.append("  Meta::resolve(root.get());")
    out.append("  meta_data_processed = true;")
    out.append("}")
    out.append("")
    out.append("Read::%s %s::as_readable() const {" % (root, owner))
    out.append("  TOOLBOX_CHECK(this->meta_data_processed);")
    out.append("  return Read::%s(root.get());" % root)
    out.append("}")
    out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def meta_header(message):
    out = [banner(message), "#pragma once", ""]
    out += [include(message, "imp___internal"), ""]
    begin, end = open_namespace(message, "Meta")
    out += [begin, ""]
    out.append("// The post-processing walk that the owner's finalize runs over a closed tree.")
    out.append("void resolve(Imp::%s* root);" % message.root.class_name)
    out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def meta_source(message):
    out = [banner(message), include(message, "imp___meta"), ""]
    begin, end = open_namespace(message, "Meta")
    out += [begin, "", "namespace {", ""]
    for node in message.nodes:
        out.append("void finalize(Imp::%s* node);" % node.class_name)
    out.append("")
    for node in message.nodes:
        if node.groups or node.collections:
            out.append("void finalize(Imp::%s* node) {" % node.class_name)
            children_walk(out, node, "node->", "Imp::", lambda child: "finalize(%s);" % child, "entry.second.get()")
            out.append("}")
        else:
            out.append("void finalize(Imp::%s*) {}" % node.class_name)
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("void resolve(Imp::%s* root) { finalize(root); }" % message.root.class_name)
    out.append("")
    out.append(end)
    return "\n".join(out) + "\n"


def files(message):
    """The emitted files of message, by name within its directory."""
    return {
        "imp___internal.h": imp_header(message),
        "imp___internal.cpp": imp_source(message),
        "imp___Iread.h": read_header(message),
        "imp___Iread.cpp": read_source(message),
        "imp___Iwrite.h": write_header(message),
        "imp___Iwrite.cpp": write_source(message),
        "imp___managed.h": managed_header(message),
        "imp___managed.cpp": managed_source(message),
        "imp___meta.h": meta_header(message),
        "imp___meta.cpp": meta_source(message),
    }
