"""Schema model of the generated message APIs.

Everything that several emitters must agree on is computed here once: member order and variant
tags (ascending byte order of the schema names), class names with their suffixes, identifiers,
the error path of each collection and the package's namespace and fingerprint. Emitters only read
the model.
"""

import os
import re

from codegen.output import SchemaError, cxx_name, expect, field, load_json, schema_file, schema_files, unique

SCHEMA_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "schemas", "messages")

_NAME = re.compile(r"[a-z][a-z0-9_ ]*")
_FINGERPRINT = re.compile(r"[0-9a-f]{64}")

# Folders beside the packages' in src/generated/ and tests/generated/ that are not theirs: the
# hand-written support, the command-line parsers and their tests, the codec and the round trips.
OTHER_FOLDERS = ("cli", "codec", "round_trip", "support")

# Nested in every message's namespace, and named from inside it: a package namespace by one of
# these names would make those references ambiguous.
FACES = ("Imp", "Meta", "Read", "Write")


class NumberType:
    def __init__(self, name, cxx_type, natural):
        self.name = name
        self.cxx_type = cxx_type
        # A natural number refuses 0; the other types accept every value.
        self.natural = natural
        self.validator = "validateNumberValue__" + name


NUMBER_TYPES = {
    "count": NumberType("count", "uint64_t", True),
    "size": NumberType("size", "uint64_t", True),
    "uint64": NumberType("uint64", "uint64_t", True),
    "julian_seconds": NumberType("julian_seconds", "int64_t", False),
}


def byte_order(name):
    # A lone surrogate is valid JSON text; ordering it must not fail before the name rule refuses it.
    return name.encode("utf-8", "surrogatepass")


def identifier(name):
    return cxx_name(name, "name", name.replace(" ", "_"))


class Property:
    kind = "property"

    def __init__(self, name, type_name, holder):
        self.name = name
        self.ident = identifier(name)
        self.holder = holder
        if type_name == "text":
            self.number = None
        elif type_name in NUMBER_TYPES:
            self.number = NUMBER_TYPES[type_name]
        else:
            raise SchemaError("unknown property type %r of %r" % (type_name, name))

    @property
    def is_text(self):
        return self.number is None


class Group:
    kind = "group"

    def __init__(self, name, holder):
        self.name = name
        self.ident = identifier(name)
        self.holder = holder
        self.variants = []  # in tag order

    @property
    def enum_name(self):
        return "E_" + self.ident


class Collection:
    kind = "collection"

    def __init__(self, name, holder):
        self.name = name
        self.ident = identifier(name)
        self.holder = holder
        self.entry = None
        self.path = None  # full path of the error texts, set by Message


class Node:
    """One node class of a message: the root, a variant or a collection's entry."""

    def __init__(self, role, name, parent):
        self.role = role  # "root", "variant" or "entry"
        self.name = name
        self.ident = identifier(name)
        self.parent = parent  # holding node; None for the root
        self.group = None  # for variants: the group that chooses this node
        self.tag = None  # for variants: position among the group's variants
        self.collection = None  # for entries
        self.members = []  # in wire and storage order
        self.class_name = None  # set by Message, suffixes included

    @property
    def properties(self):
        return [m for m in self.members if m.kind == "property"]

    @property
    def groups(self):
        return [m for m in self.members if m.kind == "group"]

    @property
    def collections(self):
        return [m for m in self.members if m.kind == "collection"]

    @property
    def checked_members(self):
        """Members with an assigned flag, in the order the completeness check tests them."""
        return [m for m in self.members if m.kind != "collection"]

    def children(self):
        """Child nodes in member order: each group's variants, then each collection's entry."""
        for member in self.members:
            if member.kind == "group":
                for variant in member.variants:
                    yield variant
            elif member.kind == "collection":
                yield member.entry


class Message:
    def __init__(self, schema, packages, schema_file):
        self.schema_file = schema_file
        self.name = field(schema, "message", str)
        if not _NAME.fullmatch(self.name):
            raise SchemaError("invalid message name %r" % self.name)
        self.ident = identifier(self.name)
        self.package = field(schema, "package", str)
        if self.package not in packages:
            raise SchemaError("unknown package %r" % self.package)
        package = packages[self.package]
        self.package_namespace = package.namespace
        self.fingerprint = package.fingerprint
        self.binary = field(schema, "binary", str)  # "serialize" or "parse"
        if self.binary not in ("serialize", "parse"):
            raise SchemaError("binary must be serialize or parse")
        self.namespace = "%s::N%s" % (self.package_namespace, self.ident)
        self.directory = "%s/%s" % (self.package, self.ident)
        self.library = "msg_" + self.ident
        # The build names a message's hand-written test suites after its library.
        self.targets = (self.library, self.library + "_test", self.library + "_bin_test")

        self.root = Node("root", self.name, None)
        self._fill(self.root, field(schema, "members", dict))
        self.nodes = list(self._walk(self.root))
        self._name_classes()
        self._set_paths()

    @property
    def owner_name(self):
        return "Managed" + self.root.class_name

    @property
    def number_types(self):
        """Number types used by the schema, in name order."""
        used = {}
        for node in self.nodes:
            for prop in node.properties:
                if prop.number is not None:
                    used[prop.number.name] = prop.number
        return [used[name] for name in sorted(used, key=byte_order)]

    @property
    def collections(self):
        return [c for node in self.nodes for c in node.collections]

    def _fill(self, node, members):
        expect(members, dict, "the members of %r" % node.name)
        for name in sorted(members, key=byte_order):
            if not _NAME.fullmatch(name):
                raise SchemaError("invalid member name %r" % name)
            spec = members[name]
            if isinstance(spec, str):
                node.members.append(Property(name, spec, node))
            elif isinstance(spec, dict) and list(spec) == ["group"]:
                group = Group(name, node)
                expect(spec["group"], dict, "the variants of group %r" % name)
                if not spec["group"]:
                    raise SchemaError("group %r has no variants" % name)
                for tag, variant_name in enumerate(sorted(spec["group"], key=byte_order)):
                    if not _NAME.fullmatch(variant_name):
                        raise SchemaError("invalid variant name %r" % variant_name)
                    variant = Node("variant", variant_name, node)
                    variant.group = group
                    variant.tag = tag
                    self._fill(variant, spec["group"][variant_name])
                    group.variants.append(variant)
                node.members.append(group)
            elif isinstance(spec, dict) and list(spec) == ["collection"]:
                collection = Collection(name, node)
                entry = Node("entry", name, node)
                entry.collection = collection
                self._fill(entry, spec["collection"])
                collection.entry = entry
                node.members.append(collection)
            else:
                raise SchemaError("member %r is neither a property, a group nor a collection" % name)
        # No two members, nor two variants, may give the node's classes one name: _<member> and
        # _<collection>_iterate in Imp, to_<variant>__<group> in Read and Write. Names are lower
        # case, so the other affixes cannot meet.
        imp_names = [(m.name, "_" + m.ident) for m in node.members]
        imp_names += [(c.name, "_%s_iterate" % c.ident) for c in node.collections]
        unique(imp_names, "members of %r" % node.name)
        unique(
            [(v.name, "to_%s__%s" % (v.ident, g.ident)) for g in node.groups for v in g.variants],
            "variants of %r" % node.name,
        )

    def _walk(self, node):
        yield node
        for child in node.children():
            yield from self._walk(child)

    def _name_classes(self):
        variants = [n for n in self.nodes if n.role == "variant"]
        uses = {}
        for variant in variants:
            uses.setdefault(variant.name, []).append(variant)
        for node in self.nodes:
            node.class_name = "C" + node.ident
        for same_name in uses.values():
            if len(same_name) < 2:
                continue
            per_group = {}
            for variant in same_name:
                per_group.setdefault(variant.group.name, []).append(variant)
            for variant in same_name:
                suffix = "__" + variant.group.ident
                if len(per_group[variant.group.name]) > 1:
                    suffix += "__" + variant.parent.ident
                variant.class_name = "C" + variant.ident + suffix
        seen = {}
        for node in self.nodes:
            if node.class_name in seen:
                raise SchemaError("class name %s is used twice" % node.class_name)
            seen[node.class_name] = node

    def _set_paths(self):
        for node in self.nodes:
            for collection in node.collections:
                steps = []
                walker = node
                while walker.role == "variant":
                    steps.append("?'%s'*'%s'" % (walker.group.name, walker.name))
                    walker = walker.parent
                if walker.role != "root":
                    raise SchemaError("collection %r below an entry has no path" % collection.name)
                collection.path = "'%s'%s.'%s'" % (self.name, "".join(reversed(steps)), collection.name)


class Package:
    def __init__(self, name, namespace, fingerprint):
        self.name = name
        self.namespace = namespace
        self.fingerprint = fingerprint


def load_packages(schema_dir=SCHEMA_DIR):
    """{package name: Package} from the package table, packages.json."""
    path = os.path.join(schema_dir, "packages.json")
    table = load_json(path)
    packages = {}
    with schema_file(path):
        for name, entry in expect(table, dict, "the package table").items():
            what = "package %r" % name
            # It names directories and, in the tools' records, a constant.
            cxx_name(name, "package")
            unique([(name, name)], "packages", OTHER_FOLDERS)
            namespace = cxx_name(field(entry, "namespace", str, what), "%s: namespace" % what, bare=True)
            unique([(namespace, namespace)], "%s: namespace" % what, FACES)
            fingerprint = field(entry, "fingerprint", str, what)
            # It goes into C++ string literals as it stands.
            if not _FINGERPRINT.fullmatch(fingerprint):
                raise SchemaError("fingerprint of %s is not 64 lower-case hexadecimal digits" % what)
            packages[name] = Package(name, namespace, fingerprint)
    return packages


def load_messages(schema_dir=SCHEMA_DIR, targets=()):
    """All messages of the schema directory, in file-name order. targets: the build's own, which
    no message's library may take."""
    paths = schema_files(schema_dir, leave_out=("packages.json",))
    packages = load_packages(schema_dir)
    messages = []
    for path in paths:
        schema = load_json(path)
        with schema_file(path):
            message = Message(schema, packages, path)
            if os.path.basename(path) != message.name + ".json":
                raise SchemaError("holds message %r: name the file after it" % message.name)
            # Libraries, directories and test suites are named after the messages of every package.
            unique([(m.name, t) for m in messages + [message] for t in m.targets], "messages", targets)
        messages.append(message)
    return messages
