/*
 * Readies the process, parses the command line into arguments, and runs the tool's entry_point.
 */
#include "tamsel/tamsel.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // Before anything is opened.
  runtime_start_tool();
  image___tamsel___root_t arguments;
  image___tamsel___do_parse(argc, argv, &arguments);
  entry_point(&arguments);
  return 0;
}
