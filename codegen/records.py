"""Writes the tools' record types (src/tools/records/generated/) from the documents in
codegen/schemas/records/, and the fingerprints of their packages from the message schemas'
package table (fingerprints.h): the tools' binary records and korrin's messages of one package
share it.

A document (codegen/schemas/records/<package>___<document>.json) names its package, its document
and its members: each member name maps to "text", "natural" or {"collection": {members of an
entry}}.
"""

import os

from codegen.messages import model
from codegen.output import (
    SchemaError, Tree, banner, cxx_name, expect, field, load_json, schema_file, schema_files, unique)

DIRECTORY = "src/tools/records/generated"
FINGERPRINTS = "fingerprints.h"
SCHEMA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas", "records")


class Text:
    kind = "text"

    def __init__(self, name):
        self.name = name


class Natural:
    kind = "natural"

    def __init__(self, name):
        self.name = name


class Collection:
    kind = "collection"

    def __init__(self, name, members):
        self.name = name
        self.members = members


class Document:
    def __init__(self, package, name, members):
        self.package = package
        self.name = name
        self.members = members
        self.root = Node(f"{package}___{name}", "root", members, None, None)


# The names that struct_text declares in every root and every entry before the members, or uses
# there: a member by such a name would change what the name means in the record.
_MEMBER_TYPES = ("records_text_t", "records_natural_t", "uint64_t")
ROOT_NAMES = ("self", "warning", "jump", "error", "jmp_buf") + _MEMBER_TYPES
ENTRY_NAMES = ("key", "owner", "left", "right", "colour", "uint8_t") + _MEMBER_TYPES


def schema_members(members, what="the root", taken=ROOT_NAMES):
    result = []
    for name, spec in expect(members, dict, "the members of %s" % what).items():
        # A member stands alone as a field of its record.
        cxx_name(name, "member", ident(name), bare=True)
        if spec == "text":
            result.append(Text(name))
        elif spec == "natural":
            result.append(Natural(name))
        elif isinstance(spec, dict) and list(spec) == ["collection"]:
            result.append(Collection(name, schema_members(spec["collection"], "collection %r" % name, ENTRY_NAMES)))
        else:
            raise SchemaError("member %r is neither text, natural nor a collection" % name)
    unique([(m.name, ident(m.name)) for m in result], "members of %s" % what, taken)
    return result


def load_documents(schema_dir=SCHEMA_DIR):
    """All documents of the schema directory, in file-name order."""
    documents = []
    types = []
    for path in schema_files(schema_dir):
        schema = load_json(path)
        with schema_file(path):
            package = cxx_name(field(schema, "package", str), "package")
            name = cxx_name(field(schema, "document", str), "document")
            if os.path.basename(path) != "%s___%s.json" % (package, name):
                raise SchemaError("holds document %s___%s: name the file after it" % (package, name))
            document = Document(package, name, schema_members(field(schema, "members", dict)))
            # The types of every document share one library, and collection names may hold the
            # underscores that join their words.
            types += [(schema_path(node), node.type) for node in walk(document.root)]
            unique(types, "record types")
            documents.append(document)
    return documents


def banner_line(doc):
    return banner(os.path.join(SCHEMA_DIR, doc + ".json")) + "\n"


def ident(name):
    return name.replace(" ", "_")


def ordered(members):
    return sorted(members, key=lambda m: m.name.encode())


class Node:
    """A root or a collection entry, with the names derived from its path."""

    def __init__(self, doc, path, members, owner, collection):
        self.doc = doc
        self.path = path                  # "root", "root___system_types", ...
        self.members = ordered(members)
        self.owner = owner                # Node or None for the root
        self.collection = collection      # the collection member holding this entry
        self.type = f"{doc}___{path}_t"
        self.children = []
        for m in self.members:
            if m.kind == "collection":
                self.children.append(
                    Node(doc, f"{path}___{ident(m.name)}", m.members, self, m))

    @property
    def is_root(self):
        return self.owner is None

    def root_expr(self, var):
        """C++ expression that reaches the root from a pointer var to this node."""
        hops = ""
        node = self
        while not node.is_root:
            hops += "->owner"
            node = node.owner
        return f"{var}{hops}->self"


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def schema_path(node):
    """The document and the collections down to node, as the schema names them."""
    names = []
    while not node.is_root:
        names.append(node.collection.name)
        node = node.owner
    return " / ".join([node.doc] + names[::-1])


def struct_text(node):
    out = [f"struct {node.type} {{\n"]
    if node.is_root:
        out.append(f"  {node.type}* self;\n")
        out.append("  void (*warning)(const char* text);\n")
        out.append("  jmp_buf jump;  // kept for the layout; the tools leave through runtime_exit_failure\n")
        out.append("  const char* error;\n")
    else:
        out.append("  char* key;\n")
        out.append(f"  {node.owner.type}* owner;\n")
        out.append(f"  {node.type}* left;\n")
        out.append(f"  {node.type}* right;\n")
        out.append("  uint8_t colour;\n")
    children = {c.collection.name: c for c in node.children}
    for m in node.members:
        if m.kind == "text":
            out.append(f"  records_text_t {ident(m.name)};\n")
        elif m.kind == "natural":
            out.append(f"  records_natural_t {ident(m.name)};\n")
        else:
            child = children[m.name]
            out.append("  struct {\n")
            out.append(f"    {child.type}* tree;\n")
            out.append("    uint64_t count;\n")
            out.append(f"  }} {ident(m.name)};\n")
    out.append("};\n")
    return "".join(out)


def header_text(doc, root):
    d = doc
    guard_includes = (
        "#pragma once\n\n"
        "#include <setjmp.h>\n"
        "#include <stdint.h>\n\n"
        "#include \"records/records_support.h\"\n\n"
    )
    out = [banner_line(d), guard_includes]
    out.append(f"/* Document {d}: every node and text lives in the arena given to its allocating\n"
               " * call and stays valid until that arena is destroyed. Failures return -1 or null and\n"
               " * leave a static text in the root's error; nothing else changes. */\n\n")
    for node in walk(root):
        out.append(f"struct {node.type};\n")
    out.append("\n")
    for node in walk(root):
        out.append(struct_text(node))
        out.append("\n")

    out.append("/* Allocator hooks over the page arena. */\n")
    out.append(f"dympage_t* {d}___create_allocator_f();\n")
    out.append(f"void {d}___destroy_allocator_f(dympage_t* arena);\n")
    out.append(f"void* {d}___allocate_block_f(dympage_t* arena, uint64_t size, uint64_t alignment);\n")
    out.append("/* REQUIRES: text[length] is the terminator. */\n")
    out.append(f"char* {d}___allocate_text_f(dympage_t* arena, const char* text, uint64_t length);\n")
    out.append(f"void {d}___allocator_warn_sup_f();\n\n")

    out.append("/* A new empty root whose self points to it. */\n")
    out.append(f"{root.type}* {root.type}___allocate_f(dympage_t* arena);\n")
    out.append("/* Visits every entry in key order; checks and changes nothing. */\n")
    out.append(f"void {d}___finalize_f({root.type}* root);\n\n")

    for node in walk(root):
        out.append(member_decls(node))
        if not node.is_root:
            out.append(entry_decls(node))
    return "".join(out)


def member_decls(node):
    t = node.type
    out = []
    for m in node.members:
        n = ident(m.name)
        if m.kind == "text":
            out.append(f"/* 0, or -1 when already assigned. REQUIRES: text is not null. */\n")
            out.append(f"int {t}___{n}___iwrite_set(dympage_t* arena, {t}* node, const char* text);\n")
            out.append("/* Assigns a zeroed block of length + 1 bytes for the caller to fill; null when\n"
                       " * already assigned. */\n")
            out.append(f"char* {t}___{n}___iwrite_alloc(dympage_t* arena, {t}* node, uint64_t length);\n")
        elif m.kind == "natural":
            out.append("/* 0, or -1 when already assigned or value < 1. */\n")
            out.append(f"int {t}___{n}___iwrite_set(dympage_t* arena, {t}* node, int64_t value);\n")
        else:
            child = next(c for c in node.children if c.collection is m)
            out.append("/* A new entry with a copy of key (up to its first NUL), or null when the key\n"
                       " * is present already. REQUIRES: key is not null. */\n")
            out.append(f"{child.type}* {t}___{n}___iwrite_create_entry(dympage_t* arena, {t}* owner, const char* key);\n")
            out.append(f"void {t}___{n}___iwrite_unlink_entry(dympage_t* arena, {t}* owner, const char* key);\n")
    out.append("\n")
    return "".join(out)


def entry_decls(node):
    e = node.type
    o = node.owner.type
    s = f"sglib_{e}"
    out = []
    out.append(f"/* Iteration state of {e}: callers provide {e}___it_bsize bytes, 8-aligned. */\n")
    out.append(f"using {s}_iterator = records_iterator_t<{e}>;\n")
    out.append(f"constexpr uint64_t {e}___it_bsize = 1184;\n")
    out.append(f"static_assert(sizeof({s}_iterator) == {e}___it_bsize);\n\n")
    out.append("/* A new entry, linked into the owner's collection; key[key_length] must be the terminator.\n"
               " * No duplicate test. */\n")
    out.append(f"{e}* {e}___allocate_f(dympage_t* arena, {o}* owner, const char* key, uint64_t key_length);\n")
    out.append("/* The entry with this key (byte-wise), or null. */\n")
    out.append(f"{e}* {e}___find_f({o}* owner, const char* key);\n")
    out.append(f"const {e}* {e}___find_cf(const {o}* owner, const char* key);\n")
    out.append("/* Removes the entry with this key, if any; its memory stays in the arena. */\n")
    out.append(f"void {e}___unlink_f({o}* owner, const char* key);\n")
    out.append("/* In ascending key order: the first entry (or null), then the next after each call (null\n"
               " * after the last). tree is the collection's tree; the tree must not change meanwhile. */\n")
    out.append(f"{e}* {e}___it_init({e}* tree, void* iterator);\n")
    out.append(f"const {e}* {e}___cit_init(const {e}* tree, void* iterator);\n")
    out.append(f"{e}* {e}___it_next(void* iterator);\n")
    out.append(f"const {e}* {e}___cit_next(void* iterator);\n\n")
    out.append("/* Tree functions. Equal keys are allowed here; the iwrite operations keep them unique. */\n")
    out.append(f"void {s}_add({e}** tree, {e}* entry);\n")
    out.append(f"void {s}_delete({e}** tree, {e}* entry);\n")
    out.append(f"{e}* {s}_find_member({e}* tree, {e}* entry);\n")
    out.append(f"int {s}_is_member({e}* tree, {e}* entry);\n")
    out.append("/* 1 when inserted; else 0 and *member is the entry with an equal key. */\n")
    out.append(f"int {s}_add_if_not_member({e}** tree, {e}* entry, {e}** member);\n")
    out.append("/* 1 and *member the removed entry with an equal key; else 0 and *member null. */\n")
    out.append(f"int {s}_delete_if_member({e}** tree, {e}* entry, {e}** member);\n")
    out.append(f"uint64_t {s}_len({e}* tree);\n")
    out.append(f"{e}* {s}_it_init({s}_iterator* it, {e}* tree);\n")
    out.append(f"{e}* {s}_it_init_preorder({s}_iterator* it, {e}* tree);\n")
    out.append(f"{e}* {s}_it_init_inorder({s}_iterator* it, {e}* tree);\n")
    out.append(f"{e}* {s}_it_init_postorder({s}_iterator* it, {e}* tree);\n")
    out.append("/* In-order over the entries equal to equalto under compare (the key order when null);\n"
               " * compare must be coarser than the key order. */\n")
    out.append(f"{e}* {s}_it_init_on_equal({s}_iterator* it, {e}* tree, int (*compare)({e}*, {e}*), {e}* equalto);\n")
    out.append(f"{e}* {s}_it_current({s}_iterator* it);\n")
    out.append(f"{e}* {s}_it_next({s}_iterator* it);\n")
    out.append(f"void sglib___{e}_consistency_check({e}* tree);\n\n")
    return "".join(out)


def source_text(doc, root):
    d = doc
    out = [banner_line(d), "\n"]
    out.append(f"#include \"records/generated/{d}.h\"\n\n")
    out.append(f"dympage_t* {d}___create_allocator_f() {{ return dympage_create(); }}\n\n")
    out.append(f"void {d}___destroy_allocator_f(dympage_t* arena) {{ dympage_destroy(arena); }}\n\n")
    out.append(f"void* {d}___allocate_block_f(dympage_t* arena, uint64_t size, uint64_t alignment) {{\n"
               "  return records_allocate_block(arena, size, alignment);\n}\n\n")
    out.append(f"char* {d}___allocate_text_f(dympage_t* arena, const char* text, uint64_t length) {{\n"
               "  return records_allocate_text(arena, text, length);\n}\n\n")
    out.append(f"void {d}___allocator_warn_sup_f() {{}}\n\n")

    r = root.type
    out.append(f"{r}* {r}___allocate_f(dympage_t* arena) {{\n"
               f"  auto* root = static_cast<{r}*>({d}___allocate_block_f(arena, sizeof({r}), 8));\n"
               "  root->self = root;\n"
               "  return root;\n}\n\n")

    out.append(f"void {d}___finalize_f({r}* root) {{\n")
    out.append(finalize_body(root, "root", 1))
    out.append("}\n\n")

    for node in walk(root):
        out.append(member_defs(node))
        if not node.is_root:
            out.append(entry_defs(node))
    return "".join(out)


def finalize_body(node, var, depth):
    out = []
    pad = "  " * depth
    if not node.children:
        out.append(f"{pad}(void){var};\n")
    for child in node.children:
        it = f"it{depth}_{ident(child.collection.name)}"
        ev = f"e{depth}"
        out.append(f"{pad}sglib_{child.type}_iterator {it};\n")
        out.append(f"{pad}for (const {child.type}* {ev} = {child.type}___cit_init({var}->{ident(child.collection.name)}.tree, &{it});"
                   f" {ev} != nullptr;\n{pad}     {ev} = {child.type}___cit_next(&{it})) {{\n")
        out.append(finalize_body(child, ev, depth + 1))
        out.append(f"{pad}}}\n")
    return "".join(out)


def member_defs(node):
    t = node.type
    root = node.root_expr("node")
    out = []
    for m in node.members:
        n = ident(m.name)
        if m.kind == "text":
            out.append(f"int {t}___{n}___iwrite_set(dympage_t* arena, {t}* node, const char* text) {{\n"
                       f"  return records_text_set(arena, {root}, &node->{n}, text, \"reassigning property: {n}\");\n}}\n\n")
            out.append(f"char* {t}___{n}___iwrite_alloc(dympage_t* arena, {t}* node, uint64_t length) {{\n"
                       f"  return records_text_alloc(arena, {root}, &node->{n}, length, \"reassigning property: {n}\");\n}}\n\n")
        elif m.kind == "natural":
            out.append(f"int {t}___{n}___iwrite_set(dympage_t*, {t}* node, int64_t value) {{\n"
                       f"  return records_natural_set({root}, &node->{n}, value, \"reassigning property: {n}\");\n}}\n\n")
        else:
            child = next(c for c in node.children if c.collection is m)
            e = child.type
            owner_root = node.root_expr("owner")
            out.append(f"{e}* {t}___{n}___iwrite_create_entry(dympage_t* arena, {t}* owner, const char* key) {{\n"
                       f"  {e}* entry = records_entry_create<{e}>(arena, owner, &owner->{n}.tree, &owner->{n}.count, key);\n"
                       f"  if (entry == nullptr) records_fail({owner_root}, \"duplicate entry in collection: {n}\");\n"
                       "  return entry;\n}\n\n")
            out.append(f"void {t}___{n}___iwrite_unlink_entry(dympage_t*, {t}* owner, const char* key) {{\n"
                       f"  {e}___unlink_f(owner, key);\n}}\n\n")
    return "".join(out)


def entry_defs(node):
    e = node.type
    o = node.owner.type
    c = ident(node.collection.name)
    s = f"sglib_{e}"
    out = []
    out.append(f"{e}* {e}___allocate_f(dympage_t* arena, {o}* owner, const char* key, uint64_t key_length) {{\n"
               f"  return records_entry_allocate<{e}>(arena, owner, &owner->{c}.tree, &owner->{c}.count, key, key_length);\n}}\n\n")
    out.append(f"{e}* {e}___find_f({o}* owner, const char* key) {{\n"
               f"  return records_rb_find_key(owner->{c}.tree, key);\n}}\n\n")
    out.append(f"const {e}* {e}___find_cf(const {o}* owner, const char* key) {{\n"
               f"  return records_rb_find_key(owner->{c}.tree, key);\n}}\n\n")
    out.append(f"void {e}___unlink_f({o}* owner, const char* key) {{\n"
               f"  records_entry_unlink(&owner->{c}.tree, &owner->{c}.count, key);\n}}\n\n")
    out.append(f"{e}* {e}___it_init({e}* tree, void* iterator) {{\n"
               f"  return records_it_start(static_cast<{s}_iterator*>(iterator), tree, RECORDS_INORDER, nullptr, nullptr);\n}}\n\n")
    out.append(f"const {e}* {e}___cit_init(const {e}* tree, void* iterator) {{\n"
               f"  return {e}___it_init(const_cast<{e}*>(tree), iterator);\n}}\n\n")
    out.append(f"{e}* {e}___it_next(void* iterator) {{\n"
               f"  return records_it_next(static_cast<{s}_iterator*>(iterator));\n}}\n\n")
    out.append(f"const {e}* {e}___cit_next(void* iterator) {{ return {e}___it_next(iterator); }}\n\n")

    out.append(f"void {s}_add({e}** tree, {e}* entry) {{ records_rb_add(tree, entry); }}\n\n")
    out.append(f"void {s}_delete({e}** tree, {e}* entry) {{ records_rb_delete(tree, entry); }}\n\n")
    out.append(f"{e}* {s}_find_member({e}* tree, {e}* entry) {{\n"
               "  return records_rb_find_key(tree, entry->key);\n}\n\n")
    out.append(f"int {s}_is_member({e}* tree, {e}* entry) {{ return records_rb_is_member(tree, entry); }}\n\n")
    out.append(f"int {s}_add_if_not_member({e}** tree, {e}* entry, {e}** member) {{\n"
               f"  *member = records_rb_find_key(*tree, entry->key);\n"
               "  if (*member != nullptr) return 0;\n"
               "  records_rb_add(tree, entry);\n"
               "  return 1;\n}\n\n")
    out.append(f"int {s}_delete_if_member({e}** tree, {e}* entry, {e}** member) {{\n"
               f"  *member = records_rb_find_key(*tree, entry->key);\n"
               "  if (*member == nullptr) return 0;\n"
               "  records_rb_delete(tree, *member);\n"
               "  return 1;\n}\n\n")
    out.append(f"uint64_t {s}_len({e}* tree) {{ return records_rb_len(tree); }}\n\n")
    for suffix, order in (("", "RECORDS_POSTORDER"), ("_preorder", "RECORDS_PREORDER"),
                          ("_inorder", "RECORDS_INORDER"), ("_postorder", "RECORDS_POSTORDER")):
        out.append(f"{e}* {s}_it_init{suffix}({s}_iterator* it, {e}* tree) {{\n"
                   f"  return records_it_start(it, tree, {order}, nullptr, nullptr);\n}}\n\n")
    out.append(f"{e}* {s}_it_init_on_equal({s}_iterator* it, {e}* tree, int (*compare)({e}*, {e}*), {e}* equalto) {{\n"
               f"  if (compare == nullptr) compare = []({e}* a, {e}* b) {{ return strcmp(a->key, b->key); }};\n"
               "  return records_it_start(it, tree, RECORDS_INORDER, equalto, compare);\n}\n\n")
    out.append(f"{e}* {s}_it_current({s}_iterator* it) {{ return it->current; }}\n\n")
    out.append(f"{e}* {s}_it_next({s}_iterator* it) {{ return records_it_next(it); }}\n\n")
    out.append(f"void sglib___{e}_consistency_check({e}* tree) {{ (void)records_rb_black_height(tree); }}\n\n")
    return "".join(out)


def fingerprints_text(documents):
    """The fingerprint of every package of the documents that the package table lists; the
    others (data) have no binary form."""
    table = model.load_packages()
    out = [banner(os.path.join(model.SCHEMA_DIR, "packages.json")), "#pragma once", ""]
    out.append("/* <package>___fingerprint: the 64 characters that open every binary record of the")
    out.append(" * package, written without terminator. */")
    for package in sorted({doc.package for doc in documents}):
        if package in table:
            out.append(f'constexpr char {package}___fingerprint[] = "{table[package].fingerprint}";')
    return "\n".join(out) + "\n"


def units():
    documents = load_documents()
    for doc in documents:
        d = f"{doc.package}___{doc.name}"
        root = doc.root
        yield f"{d}.h", header_text(d, root).rstrip("\n") + "\n"
        yield f"{d}.cpp", source_text(d, root).rstrip("\n") + "\n"
    yield FINGERPRINTS, fingerprints_text(documents)


def files():
    return {"%s/%s" % (DIRECTORY, name): text for name, text in units()}


def trees():
    return [Tree(DIRECTORY)]
