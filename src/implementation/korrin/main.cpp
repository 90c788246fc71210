#include "cli/quorvel___korrin___parser.h"

int main(int argc, char** argv) {
  quorvel___korrin___root_t arguments;
  quorvel___korrin___do_parse(argc, argv, &arguments);
  return 0;
}
