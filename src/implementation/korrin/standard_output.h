// korrin's standard output and standard error: nothing printed is lost to a non-blocking
// descriptor, and a failed write on standard output fails the run.
#pragma once

#include <cstddef>

namespace korrin {

// Makes stdout a stream over descriptor 1 that waits until the descriptor takes more whenever it
// is non-blocking and full, instead of dropping what was printed. The first write that fails for
// any other reason is remembered, and the run then ends with status 1: at exit (registered here
// with atexit), stdout is flushed, and after a failed write "\e[31mUnable to write to standard
// output: %s\e[0m\n" with the system's reason goes to standard error and the process ends with
// status 1, whatever status it was ending with. A pipe without a reader still ends the process by
// SIGPIPE unless SIGPIPE is ignored. Buffered by line at a terminal, by block elsewhere.
// Makes stderr an unbuffered stream over descriptor 2 that waits the same way; a write there that
// fails for any other reason is dropped, as stdio's own stderr drops it. Whatever prints through
// stdout and stderr from then on waits (Runtime's log and error, the parser's report); writes
// that bypass stdio use write_waiting (toolbox/write_waiting.h) themselves.
// REQUIRES: called once, first in main, before anything is printed on stdout or stderr.
void hold_standard_output();

// The line of the first failed write on stdout and its length, or null before any failed.
// Safe in a signal handler: the line is complete before it is returned.
const char* standard_output_failure(size_t* length);

}  // namespace korrin
