#include "extractor/extractor.h"

int main(int argc, char** argv) {
  image___extractor___root_t arguments;
  image___extractor___do_parse(argc, argv, &arguments);
  Extractor::entry_point(&arguments);
  return 0;
}
