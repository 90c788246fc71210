/*
 * Reports a broken precondition on standard error in assertion form, flushes, then aborts.
 */
#include "runtime/require.h"

#include <stdio.h>
#include <stdlib.h>

void tools_precondition_failed(const char* file, int line, const char* function,
                               const char* expression) {
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  fflush(stderr);
  abort();
}
