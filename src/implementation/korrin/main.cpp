#include <clocale>

#include "cli/quorvel___korrin___parser.h"
#include "korrin/entry_point.h"
#include "korrin/standard_output.h"
#include "toolbox/basic_types.h"
#include "toolbox/runtime.h"

int main(int argc, char** argv) {
  // First: the parser may print already.
  korrin::hold_standard_output();
  quorvel___korrin___root_t arguments;
  quorvel___korrin___do_parse(argc, argv, &arguments);
  // Log-record times are shown in the locale's own date and time format.
  setlocale(LC_ALL, "");
  korrin::install_sigint_handler();
  try {
    korrin::entry_point(&arguments);
  } catch (const Error& error) {
    korrin::gv_status = 1;
    Runtime.error("\033[31mFatal error[uncaught exception]: %s\033[0m\n", printable(error.message).c_str());
    return 1;
  }
}
