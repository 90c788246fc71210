#include "records/records_support.h"

#include <stdlib.h>

#include "runtime/runtime.h"

void records_exit_failure(const char* format, const char* error) {
  runtime_err(format, error != nullptr ? error : "");
  exit(1);
}
