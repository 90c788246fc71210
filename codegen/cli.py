"""Generates the command-line parser modules of src/generated/cli/ from codegen/schemas/cli/.

A grammar (codegen/schemas/cli/<program>.json) is a list of elements, each with a name, a kind
and a help text. Kinds: "text", "path" (with "of": "file" or "directory"), "socket" (two
arguments: numeric address, then port), "option" (its name is its word, such as "--batch") and
"choice" (with "alternatives", each a word and the text, path or socket elements that follow it).

The generated code prints through cli_support (report, caret, usage rows); this module owns the
rest of what the parsers share: parse order, record layout, markers and the message texts.
"""

import os

from codegen.output import SchemaError, Tree, banner, cxx_name, expect, field, load_json, schema_file, unique

CLI_DIRECTORY = "src/generated/cli"
# The parsers share this directory with the code they call and the build's fragment.
HAND_WRITTEN = ("cli_support.h", "cli_support.cpp")
GRAMMAR_DIRECTORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas", "cli")
GRAMMARS = ("korrin", "extractor", "tamsel")

USAGE_KIND = {"text": "text", "socket": "tcp-ip tcp-port", "option": "option", "choice": "switch"}
USAGE_PATH_KIND = {"file": "file-path", "directory": "directory-path"}
MESSAGE_KIND = {"text": "text", "path": "path", "socket": "tcp/ip socket", "choice": "choice"}
MARKER = "'%'"
SUPERFLUOUS = "superfluous command line argument(s)"


def c_string(text):
    """A C string literal of text's UTF-8 bytes. Every byte outside printable ASCII is a three-digit
    octal escape, which ends by itself, so a digit after it stays a character of its own."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif " " <= ch <= "~":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def identifier(name):
    """Identifier of an element in function and type names: "--batch" gives "__batch"."""
    return name.replace("-", "_").replace(" ", "_")


def member(name):
    """Member name of an element in its record: "--batch" gives "batch"."""
    return identifier(name.lstrip("-"))


def usage_kind(element):
    if element["kind"] == "path":
        return USAGE_PATH_KIND[element["of"]]
    return USAGE_KIND[element["kind"]]


def missing_message(element):
    kind = element["kind"]
    if kind == "socket":
        return "tcp/ip socket '%s' requires 2 arguments, but less arguments are available" % element["name"]
    return "%s '%s' requires an argument, but no argument is available" % (MESSAGE_KIND[kind], element["name"])


def notation(element):
    kind = element["kind"]
    if kind == "option":
        return "[%s]" % element["name"]
    if kind == "choice":
        return "[%s]" % " | ".join(
            " ".join([alternative["word"]] + [notation(e) for e in alternative["elements"]])
            for alternative in element["alternatives"])
    return "'%s'" % element["name"]


def record_members(element):
    """(element name, member name) of each member that element gives its record."""
    name = element["name"]
    yield name, member(name)
    if element["kind"] == "option":
        yield name, member(name) + "_set"
    elif element["kind"] == "choice":
        yield name, member(name) + "_args"


def check_element(element, where):
    """The fields every element has; the kind is checked by its caller."""
    expect(element, dict, "an element of %s" % where)
    name = field(element, "name", str, "an element of %s" % where)
    # Its member stands alone in the record.
    cxx_name(name, "element", member(name), bare=True)
    what = "element '%s' of %s" % (name, where)
    field(element, "kind", str, what)
    try:
        field(element, "help", str, what).encode("utf-8")
    except UnicodeEncodeError:
        raise SchemaError("%s: help is not Unicode text (a lone surrogate)" % what)
    return what


def check_record(elements, where):
    """The members of one record: the elements', beside the marker and the type of the flags and
    choice indexes (a member by that name would change what it means in the record)."""
    members = [pair for element in elements for pair in record_members(element)]
    unique(members, "elements of %s" % where, ("marker", "uint32_t"))


def check_grammar(grammar):
    """Everything the generator reads from a grammar, so that a faulty one fails here."""
    for name in ("prefix", "module"):
        cxx_name(field(grammar, name, str), name)
    field(grammar, "export_element_parsers", bool)

    def check_leaf(element, where):
        what = check_element(element, where)
        if element["kind"] not in ("text", "path", "socket"):
            raise SchemaError("%s: kind %s is not supported there" % (what, element["kind"]))
        if element["kind"] == "path" and not (isinstance(element.get("of"), str) and element["of"] in USAGE_PATH_KIND):
            raise SchemaError("%s: a path needs \"of\": file or directory" % what)

    elements = field(grammar, "elements", list)
    for element in elements:
        what = check_element(element, "the root")
        if element["kind"] == "choice":
            alternatives = field(element, "alternatives", list, what)
            if not alternatives:
                raise SchemaError("%s has no alternatives" % what)
            for alternative in alternatives:
                word = field(alternative, "word", str, "an alternative of %s" % what)
                cxx_name(word, "alternative", identifier(word))
                inner_where = "alternative %s" % word
                for inner in field(alternative, "elements", list, inner_where):
                    check_leaf(inner, inner_where)
                check_record(alternative["elements"], inner_where)
            unique([(a["word"], member(a["word"]) + "_args") for a in alternatives], "alternatives of %s" % what)
        elif element["kind"] == "option":
            if not element["name"].startswith("-"):
                raise SchemaError("option '%s' must be a word starting with '-'" % element["name"])
        else:
            check_leaf(element, "the root")
    check_record(elements, "the root")


class Generator:
    def __init__(self, program, grammar, grammar_file):
        self.program = program
        self.grammar_file = grammar_file
        self.grammar = grammar
        self.prefix = grammar["prefix"]
        self.module = grammar["module"]
        self.exported = grammar["export_element_parsers"]
        self.cursor_type = self.prefix + "arguments_t"
        self.reporter_type = self.prefix + "reporter_f"
        self.root_type = self.prefix + "root_t"

    # Names -----------------------------------------------------------------------------------

    def fn(self, operation):
        return self.prefix + operation

    def record_type(self, *path):
        return self.prefix + "___".join(("root",) + tuple(identifier(p) for p in path)) + "_t"

    def choice_type(self, element):
        return self.record_type(element["name"])[:-len("_t")] + "_choice_t"

    def choice_constant(self, element, alternative):
        """Value the parser stores in a choice's member for one alternative."""
        return self.record_type(element["name"], alternative["word"])[:-len("_t")]

    def parser_name(self, *path):
        return self.prefix + "___".join(("root",) + tuple(identifier(p) for p in path)) + "_do_parse_f"

    def file_scope_names(self):
        """(schema name, C++ name) of each type, constant and function that the parser declares
        at file scope: those of every grammar (named by the prefix), then those of its elements."""
        for name in (self.cursor_type, self.reporter_type, self.root_type, self.parser_name()):
            yield self.prefix, name
        for operation in ("arguments_size", "arguments_peek", "arguments_consume", "do_document", "do_parse"):
            yield self.prefix, self.fn(operation)
        for element in self.grammar["elements"]:
            name = element["name"]
            if element["kind"] in ("socket", "option", "choice"):
                yield name, self.record_type(name)
            if element["kind"] == "option":
                yield name, self.parser_name(name)
            elif element["kind"] == "choice":
                yield name, self.choice_type(element)
                for alternative in element["alternatives"]:
                    word = alternative["word"]
                    yield word, self.record_type(name, word)
                    yield word, self.parser_name(name, word)
                    yield word, self.choice_constant(element, alternative)
                    for inner in alternative["elements"]:
                        if inner["kind"] == "socket":
                            yield inner["name"], self.record_type(name, word, inner["name"])

    # Records ---------------------------------------------------------------------------------

    def members(self, elements, path):
        """Member declarations of a record, in byte order of the element names."""
        lines = []
        for element in sorted(elements, key=lambda e: e["name"].encode()):
            name = member(element["name"])
            kind = element["kind"]
            if kind in ("text", "path"):
                lines.append("  const char* %s;" % name)
            elif kind == "socket":
                lines.append("  %s %s;" % (self.record_type(*path, element["name"]), name))
            elif kind == "option":
                lines.append("  uint32_t %s_set;  // 1 when \"%s\" was given, else 0" % (name, element["name"]))
                lines.append("  %s %s;" % (self.record_type(*path, element["name"]), name))
            elif kind == "choice":
                lines.append("  uint32_t %s;  // one of %s" % (name, self.choice_type(element)))
                lines.append("  %s %s_args;" % (self.record_type(*path, element["name"]), name))
        lines.append("  char marker;")
        return lines

    def socket_declarations(self, elements, path):
        """The records of the socket elements among elements, which stand at path."""
        out = []
        for element in elements:
            if element["kind"] == "socket":
                out.append("// Element '%s': the address, then the port. No marker of its own." % element["name"])
                out.append("struct %s {" % self.record_type(*path, element["name"]))
                out.append("  const char* tcp_ip;")
                out.append("  const char* tcp_port;")
                out.append("};")
                out.append("")
        return out

    def record_declarations(self):
        out = []
        for element in self.grammar["elements"]:
            kind = element["kind"]
            if kind == "socket":
                out += self.socket_declarations([element], ())
            elif kind == "option":
                out.append("// Option \"%s\"." % element["name"])
                out.append("struct %s {" % self.record_type(element["name"]))
                out.append("  char marker;")
                out.append("};")
                out.append("")
            elif kind == "choice":
                for alternative in element["alternatives"]:
                    out += self.socket_declarations(alternative["elements"], (element["name"], alternative["word"]))
                    out.append("// Alternative \"%s\" of choice '%s'." % (alternative["word"], element["name"]))
                    out.append("struct %s {" % self.record_type(element["name"], alternative["word"]))
                    out.extend(self.members(alternative["elements"], (element["name"], alternative["word"])))
                    out.append("};")
                    out.append("")
                out.append("// Choice '%s': the value stored in '%s' for each alternative, numbered in grammar order."
                           % (element["name"], member(element["name"])))
                out.append("enum %s : uint32_t {" % self.choice_type(element))
                for index, alternative in enumerate(element["alternatives"]):
                    out.append("  %s = %d," % (self.choice_constant(element, alternative), index))
                out.append("};")
                out.append("")
                out.append("// Choice '%s': the record of the chosen alternative." % element["name"])
                out.append("union %s {" % self.record_type(element["name"]))
                for alternative in element["alternatives"]:
                    out.append("  %s %s_args;" % (self.record_type(element["name"], alternative["word"]),
                                                  member(alternative["word"])))
                out.append("};")
                out.append("")
        out.append("struct %s {" % self.root_type)
        out.extend(self.members(self.grammar["elements"], ()))
        out.append("};")
        return out

    # Parsing ---------------------------------------------------------------------------------

    def parse_leaf(self, element, target):
        """Statements that fill a text, path or socket element into target (a member access)."""
        size = self.fn("arguments_size")
        consume = self.fn("arguments_consume")
        wanted = 2 if element["kind"] == "socket" else 1
        out = [
            "  if (%s(arguments) < %d) {" % (size, wanted),
            "    reporter(arguments, %s);" % c_string(missing_message(element)),
            "    return -1;",
            "  }",
        ]
        if element["kind"] == "socket":
            out.append("  %s.tcp_ip = %s(arguments);" % (target, consume))
            out.append("  %s.tcp_port = %s(arguments);" % (target, consume))
        else:
            out.append("  %s = %s(arguments);" % (target, consume))
        return out

    def parse_option(self, element):
        name = member(element["name"])
        return [
            "  if (%s(arguments) > 0 && strcmp(%s(arguments), %s) == 0) {"
            % (self.fn("arguments_size"), self.fn("arguments_peek"), c_string(element["name"])),
            "    %s(arguments);" % self.fn("arguments_consume"),
            "    record->%s_set = 1;" % name,
            "    if (%s(arguments, &record->%s, reporter) < 0) return -1;" % (self.parser_name(element["name"]), name),
            "  } else {",
            "    record->%s_set = 0;" % name,
            "  }",
        ]

    def parse_choice(self, element):
        name = member(element["name"])
        out = [
            "  if (%s(arguments) < 1) {" % self.fn("arguments_size"),
            "    reporter(arguments, %s);" % c_string(missing_message(element)),
            "    return -1;",
            "  }",
            "  const char* %s_word = %s(arguments);" % (name, self.fn("arguments_consume")),
        ]
        for index, alternative in enumerate(element["alternatives"]):
            out.append("  %sif (strcmp(%s_word, %s) == 0) {" % ("" if index == 0 else "} else ", name,
                                                             c_string(alternative["word"])))
            out.append("    record->%s = %s;" % (name, self.choice_constant(element, alternative)))
            out.append("    if (%s(arguments, &record->%s_args.%s_args, reporter) < 0) return -1;"
                       % (self.parser_name(element["name"], alternative["word"]), name, member(alternative["word"])))
        out.append("  } else {")
        # The word is already consumed, so the caret stands under the argument after it.
        out.append("    reporter(arguments, %s);" % c_string("invalid value for choice '%s'" % element["name"]))
        out.append("    return -1;")
        out.append("  }")
        return out

    def parser_signature(self, name, record_type, used=True):
        linkage = "" if self.exported else "static "
        if used:
            params = "%s* arguments, %s* record, %s reporter" % (self.cursor_type, record_type, self.reporter_type)
        else:
            params = "%s* /*arguments*/, %s* record, %s /*reporter*/" % (self.cursor_type, record_type,
                                                                          self.reporter_type)
        return "%sint %s(\n    %s)" % (linkage, name, params)

    def sub_parser_records(self):
        """(parser name, record type, alternative elements or None) for each record below the root."""
        records = []
        for element in self.grammar["elements"]:
            if element["kind"] == "option":
                records.append((self.parser_name(element["name"]), self.record_type(element["name"]), None))
            elif element["kind"] == "choice":
                for alternative in element["alternatives"]:
                    records.append((self.parser_name(element["name"], alternative["word"]),
                                    self.record_type(element["name"], alternative["word"]),
                                    alternative["elements"]))
        return records

    def sub_parsers(self):
        out = []
        for name, record_type, inner in self.sub_parser_records():
            out.append(self.parser_signature(name, record_type, bool(inner)) + " {")
            for e in inner or ():
                out.extend(self.parse_leaf(e, "record->" + member(e["name"])))
            out.append("  record->marker = %s;" % MARKER)
            out.append("  return 0;")
            out.append("}")
            out.append("")
        return out

    def root_parser(self):
        out = [self.parser_signature(self.parser_name(), self.root_type, True) + " {"]
        for element in self.grammar["elements"]:
            kind = element["kind"]
            if kind == "option":
                out.extend(self.parse_option(element))
            elif kind == "choice":
                out.extend(self.parse_choice(element))
            else:
                out.extend(self.parse_leaf(element, "record->" + member(element["name"])))
        out.append("  record->marker = %s;" % MARKER)
        out.append("  return 0;")
        out.append("}")
        return out

    # Usage -----------------------------------------------------------------------------------

    def document_body(self):
        grammar_line = " ".join(notation(e) for e in self.grammar["elements"])
        out = ["  int result = cli_usage_line(%s);" % c_string(grammar_line)]

        def row(depth, element):
            out.append("  result = cli_usage_row(%d, %s, %s, %s);" % (
                depth, c_string(element["name"]), c_string(usage_kind(element)), c_string(element["help"])))

        for element in self.grammar["elements"]:
            row(0, element)
            if element["kind"] == "choice":
                for alternative in element["alternatives"]:
                    out.append("  result = cli_usage_alternative(%s);" % c_string(alternative["word"]))
                    for inner in alternative["elements"]:
                        row(1, inner)
        out.append("  return result;")
        return out

    def compares_words(self):
        return any(e["kind"] in ("option", "choice") for e in self.grammar["elements"])

    # Files -----------------------------------------------------------------------------------

    def banner(self):
        return [banner(self.grammar_file)]

    def header(self):
        p = self.prefix
        out = self.banner() + [
            "//",
            "// Command-line parser of %s." % self.program,
            "#pragma once",
            "",
            "#include <stdint.h>",
            "",
            "// Cursor over the process's argument vector, one per parse.",
            "struct %s {" % self.cursor_type,
            "  const char* const* arguments;  // argv as the process received it; [0] is the program path",
            "  uint64_t count;                // argc",
            "  uint64_t cursor;               // index of the next argument to take; starts at 1",
            "};",
            "",
            "// The number of arguments left.",
            "uint64_t %sarguments_size(const %s* arguments);" % (p, self.cursor_type),
            "// The argument at the cursor, lent from the argument vector.",
            "// REQUIRES: %sarguments_size(arguments) > 0." % p,
            "const char* %sarguments_peek(const %s* arguments);" % (p, self.cursor_type),
            "// The argument at the cursor; the cursor moves past it.",
            "// REQUIRES: %sarguments_size(arguments) > 0." % p,
            "const char* %sarguments_consume(%s* arguments);" % (p, self.cursor_type),
            "",
            "// Result records. Members stand in byte order of the element names; text members point",
            "// into the argument vector and stay valid for the life of the process. Each record's marker",
            "// is set to '%' once the parser has filled it. The parser writes only what it parses: the",
            "// records of alternatives not chosen and of an absent option keep what the storage held.",
            "",
        ]
        out += self.record_declarations()
        out += [
            "",
            "// Prints the usage text on standard error; returns what the last print returned.",
            "int %sdo_document(void);" % p,
            "",
            "// Parses the whole command line into *root. Returns only after a complete parse: \"--help\"",
            "// as the only argument prints the usage and exits with status 0, argc below 1 or any parse",
            "// failure prints its report on standard error and exits with status 1.",
            "// REQUIRES: argv holds argc entries that outlive every use of *root.",
            "void %sdo_parse(int argc, const char* const* argv, %s* root);" % (p, self.root_type),
        ]
        if self.exported:
            out += [
                "",
                "// Reports a failure at the cursor, as element parsers do: message, the argument vector with",
                "// a caret under the argument at the cursor, then the usage text.",
                "typedef int (*%s)(%s* arguments, const char* message);" % (self.reporter_type, self.cursor_type),
                "int parse_reporter(%s* arguments, const char* message);" % self.cursor_type,
                "",
                "// Element parsers: each fills its record from the cursor and returns 0, or calls reporter",
                "// and returns -1.",
                self.parser_signature(self.parser_name(), self.root_type, True) + ";",
            ]
            for name, record_type, _ in self.sub_parser_records():
                out.append(self.parser_signature(name, record_type) + ";")
        return "\n".join(out) + "\n"

    def source(self):
        p = self.prefix
        out = self.banner() + [
            '#include "cli/%s.h"' % self.module,
            "",
            "#include <stdlib.h>",
        ] + (["#include <string.h>"] if self.compares_words() else []) + [
            "",
            '#include "cli/cli_support.h"',
            "",
        ]
        if not self.exported:
            out += [
                "typedef int (*%s)(%s* arguments, const char* message);" % (self.reporter_type, self.cursor_type),
                "",
            ]
        out += [
            "uint64_t %sarguments_size(const %s* arguments) {" % (p, self.cursor_type),
            "  return arguments->count - arguments->cursor;",
            "}",
            "",
            "const char* %sarguments_peek(const %s* arguments) {" % (p, self.cursor_type),
            "  return arguments->arguments[arguments->cursor];",
            "}",
            "",
            "const char* %sarguments_consume(%s* arguments) {" % (p, self.cursor_type),
            "  return arguments->arguments[arguments->cursor++];",
            "}",
            "",
            "int %sdo_document(void) {" % p,
        ]
        out += self.document_body()
        out += [
            "}",
            "",
            "%sint parse_reporter(%s* arguments, const char* message) {" % ("" if self.exported else "static ",
                                                                          self.cursor_type),
            "  return cli_report(arguments->arguments, arguments->count, arguments->cursor, message,",
            "                    %sdo_document);" % p,
            "}",
            "",
        ]
        out += self.sub_parsers()
        out += self.root_parser()
        out += [
            "",
            "void %sdo_parse(int argc, const char* const* argv, %s* root) {" % (p, self.root_type),
            "  cli_parse_prologue(argc, argv, %sdo_document);" % p,
            "  %s arguments = {argv, static_cast<uint64_t>(static_cast<int64_t>(argc)), 1};" % self.cursor_type,
            "  if (%s(&arguments, root, parse_reporter) < 0) exit(1);" % self.parser_name(),
            "  if (%sarguments_size(&arguments) > 0) {" % p,
            "    parse_reporter(&arguments, %s);" % c_string(SUPERFLUOUS),
            "    exit(1);",
            "  }",
            "}",
        ]
        return "\n".join(out) + "\n"


def files():
    result = {}
    modules = []
    # One unit may include several parsers, and one program link them.
    file_scope = []
    for program in GRAMMARS:
        grammar_file = os.path.join(GRAMMAR_DIRECTORY, program + ".json")
        grammar = load_json(grammar_file)
        with schema_file(grammar_file):
            check_grammar(grammar)
            generator = Generator(program, grammar, grammar_file)
            file_scope += generator.file_scope_names()
            unique(file_scope, "names at file scope")
            # Each module is a header and a source beside the others and the hand-written ones.
            modules.append((grammar["module"], grammar["module"]))
            unique(modules, "modules", {os.path.splitext(name)[0] for name in HAND_WRITTEN})
        result["%s/%s.h" % (CLI_DIRECTORY, grammar["module"])] = generator.header()
        result["%s/%s.cpp" % (CLI_DIRECTORY, grammar["module"])] = generator.source()
    return result


def trees():
    return [Tree(CLI_DIRECTORY, HAND_WRITTEN)]
