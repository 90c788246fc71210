#include "extractor/extractor.h"
#include "records/records_support.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // Before anything is opened; standard error may be closed, so the message may go nowhere.
  if (runtime_guard_std_descriptors() != 0) records_exit_failure("Unable to open '%s' for reading\n", "/dev/null");
  image___extractor___root_t arguments;
  image___extractor___do_parse(argc, argv, &arguments);
  Extractor::entry_point(&arguments);
  return 0;
}
