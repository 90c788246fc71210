#include "cli/cli_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void cli_parse_prologue(int argc, const char* const* argv, cli_document_f document) {
  if (argc < 1) {
    fputs("unable to parse arguments: no arguments provided to parse\n", stderr);
    exit(1);
  }
  // "--help" is special only as the whole command line; anywhere else it is an ordinary word.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    document();
    exit(0);
  }
}

namespace {

// Writes an argument so that it cannot act on the terminal nor break the echoed line: each
// control byte as an escape (\n, \r, \t, else \ooo in octal), a backslash doubled, any other
// byte as it is. Returns the bytes written, the width that the caret has to pass.
uint64_t put_shown(const char* text) {
  uint64_t width = 0;
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; byte++) {
    const unsigned char c = *byte;
    if (c >= 0x20 && c != 0x7F && c != '\\') {
      fputc(c, stderr);
      width += 1;
    } else if (c == '\\' || c == '\n' || c == '\r' || c == '\t') {
      fprintf(stderr, "\\%c", c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
      width += 2;
    } else {
      fprintf(stderr, "\\%03o", c);
      width += 4;
    }
  }
  return width;
}

}  // namespace

int cli_report(const char* const* arguments, uint64_t count, uint64_t cursor, const char* message,
               cli_document_f document) {
  fprintf(stderr, "unable to parse arguments: %s\n", message);
  fputs("\n", stderr);
  uint64_t column = 1;
  for (uint64_t index = 0; index < count; ++index) {
    fputc(' ', stderr);
    const uint64_t width = put_shown(arguments[index]);
    if (index < cursor) column += width + 1;
  }
  fputs("\n", stderr);
  static const char blanks[] = "                                                                ";
  while (column > 0) {
    const uint64_t chunk = column < sizeof blanks - 1 ? column : sizeof blanks - 1;
    fwrite(blanks, 1, chunk, stderr);
    column -= chunk;
  }
  fputs("^\n", stderr);
  fputs("\n", stderr);
  return document();
}

int cli_usage_line(const char* grammar) {
  return fprintf(stderr, "\033[1musage:\033[0m  %s\n", grammar);
}

int cli_usage_row(int depth, const char* name, const char* kind, const char* help) {
  // The indented name as a whole is left-justified in 25 columns.
  const int indent = depth == 0 ? 3 : 6;
  return fprintf(stderr, "%*s%-*s-> \033[1m%s\033[0m %s\n", indent, "", 25 - indent, name, kind,
                 help);
}

int cli_usage_alternative(const char* word) {
  return fprintf(stderr, "     \033[1m%s\033[0m:\n", word);
}
