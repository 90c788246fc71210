// Output shared by the generated command-line parsers: the lone "--help", the error report with
// its caret line, and the rows of the usage text. Hand-written; the generated modules call it so
// that every program prints the same style.
//
// Plain code over the C library: everything goes to standard error through stdio, and nothing
// here may depend on the toolbox, since the image tools link this without it.
#pragma once

#include <stdint.h>

// Prints the usage text of one program on standard error; returns what its last print returned.
typedef int (*cli_document_f)(void);

// Ends the process when the command line is not one to parse: with status 1 and a one-line
// message when argc is below 1, with status 0 after document() when the only argument is
// "--help". Returns otherwise. REQUIRES: argv holds argc entries when argc >= 1.
void cli_parse_prologue(int argc, const char* const* argv, cli_document_f document);

// Prints the report for a failure at arguments[cursor]: the message, the whole argument vector
// (each control character shown as an escape, shown_text.h) and a caret under the first shown
// character of arguments[cursor], counting terminal columns, not bytes (one blank column past the
// echoed line when cursor == count), then the usage text through document. Returns what document
// returned.
// REQUIRES: cursor <= count, and arguments holds count entries.
int cli_report(const char* const* arguments, uint64_t count, uint64_t cursor, const char* message,
               cli_document_f document);

// The first line of a usage text; grammar is the notation of the top-level elements.
int cli_usage_line(const char* grammar);

// One usage row for an element: name indented by one level per depth (0 at the top, 1 inside
// a choice's alternative), the kind word and the help text. Returns what the print returned.
int cli_usage_row(int depth, const char* name, const char* kind, const char* help);

// The header line that introduces the rows of a choice's alternative.
int cli_usage_alternative(const char* word);
