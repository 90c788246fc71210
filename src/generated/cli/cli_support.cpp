#include "cli/cli_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "toolbox/shown_text.h"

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

// Writes argument with its control characters as escapes (shown_text.h), so that an argument can
// neither move the cursor nor start a line of its own. Returns the terminal columns written, so
// that the caret stands under the same character whatever its bytes.
uint64_t cli_echo(const char* argument) {
  uint64_t columns = 0;
  for (const char* at = argument; *at != '\0';) {
    const shown_char_t shown = shown_char(at, SHOWN_ESCAPED);
    fwrite(shown.bytes, 1, shown.size, stderr);
    columns += shown.columns;
    at += shown.taken;
  }
  return columns;
}

}  // namespace

int cli_report(const char* const* arguments, uint64_t count, uint64_t cursor, const char* message,
               cli_document_f document) {
  fprintf(stderr, "unable to parse arguments: %s\n", message);
  fputs("\n", stderr);
  uint64_t column = 1;
  for (uint64_t index = 0; index < count; ++index) {
    fputc(' ', stderr);
    const uint64_t shown = cli_echo(arguments[index]);
    if (index < cursor) column += shown + 1;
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
