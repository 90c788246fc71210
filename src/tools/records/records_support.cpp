/*
 * Ends the program with status 1 after reporting error, shown escaped, through runtime_err with
 * format.
 */
#include "records/records_support.h"

#include <stdlib.h>

#include "runtime/runtime.h"

void records_exit_failure(const char* format, const char* error) {
  bucket_t shown;
  bucket_nil(&shown);
  runtime_err(format, bucket_cstring(runtime_append_shown(&shown, error, RUNTIME_SHOWN_ESCAPED)));
  exit(1);
}
