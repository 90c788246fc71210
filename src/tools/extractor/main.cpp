/*
 * Runs the extractor: parses the command line, then hands the arguments to Extractor::entry_point.
 */
#include "extractor/extractor.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // Before anything is opened.
  runtime_start_tool();
  image___extractor___root_t arguments;
  image___extractor___do_parse(argc, argv, &arguments);
  Extractor::entry_point(&arguments);
  // Reached only on success; entry_point ends the process itself on any failure.
  return 0;
}
