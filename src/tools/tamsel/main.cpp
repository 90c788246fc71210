#include "tamsel/tamsel.h"
#include "records/records_support.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // Before anything is opened; standard error may be closed, so the message may go nowhere.
  if (runtime_guard_std_descriptors() != 0) records_exit_failure("Unable to open '%s' for reading\n", "/dev/null");
  image___tamsel___root_t arguments;
  image___tamsel___do_parse(argc, argv, &arguments);
  entry_point(&arguments);
  return 0;
}
