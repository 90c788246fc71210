#include "tamsel/tamsel.h"

int main(int argc, char** argv) {
  image___tamsel___root_t arguments;
  image___tamsel___do_parse(argc, argv, &arguments);
  entry_point(&arguments);
  return 0;
}
