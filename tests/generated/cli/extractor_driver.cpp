// Parses the command line as extractor's main does and prints the record on standard output,
// one line, so that a test can see what the parse stored.
#include <stdio.h>

#include "cli/image___extractor___parser.h"

int main(int argc, char** argv) {
  image___extractor___root_t root;
  image___extractor___do_parse(argc, argv, &root);
  const auto& alternatives = root.operation_args;
  printf("operation=%u", root.operation);
  switch (static_cast<image___extractor___root___operation_choice_t>(root.operation)) {
    case image___extractor___root___operation___extract:
      printf(" output=[%s] alternative=%c", alternatives.extract_args.output, alternatives.extract_args.marker);
      break;
    case image___extractor___root___operation___list:
      printf(" alternative=%c", alternatives.list_args.marker);
      break;
    case image___extractor___root___operation___read:
      printf(" file=[%s] alternative=%c", alternatives.read_args.file, alternatives.read_args.marker);
      break;
    case image___extractor___root___operation___version:
      printf(" output=[%s] alternative=%c", alternatives.version_args.output, alternatives.version_args.marker);
      break;
  }
  printf(" image=[%s] marker=%c\n", root.image, root.marker);
  return 0;
}
