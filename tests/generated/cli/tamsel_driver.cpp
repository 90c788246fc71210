// Parses the command line as tamsel's main does and prints the record on standard output, one
// line, so that a test can see what the parse stored.
#include <stdio.h>

#include "cli/image___tamsel___parser.h"

int main(int argc, char** argv) {
  image___tamsel___root_t root;
  image___tamsel___do_parse(argc, argv, &root);
  printf("version=[%s] data=[%s] output=[%s] marker=%c\n", root.version, root.data, root.output, root.marker);
  return 0;
}
