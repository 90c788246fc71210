// Process-level services of the tools: the standard descriptors and streams readied at start-up,
// logging with the process id, sleep, clock. The lowest layer of the tools' runtime: it calls
// nothing of the runtime's own, so that memory.h can report through it.
#pragma once

#include <stdint.h>

typedef void (*runtime_signal_handler_t)(int);

// Ignores SIGPIPE from now on; returns the previous handler.
runtime_signal_handler_t runtime_startup();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and leaves the open ones as
// they are. Otherwise the first files that the program opens would take their numbers, and a
// message meant for standard error would be written into one of them. /dev/null is opened in the
// mode contrary to the descriptor's use (standard input write-only, standard output and error
// read-only), so that any use of one that was closed still fails (EBADF) instead of reading or
// writing nothing with success. Returns 0, or -1 when /dev/null could not be opened: *unguarded
// (when not null) is then the descriptor it was opened for, which stays closed, as may those above.
// REQUIRES: nothing has been opened yet since the program started (call it first in main).
int runtime_guard_std_descriptors(int* unguarded);

// Readies the process for a tool's run: puts stdout and stderr on streams whose writes wait while
// a non-blocking descriptor is full (write_waiting.h) instead of failing with EAGAIN, buffered as
// stdio buffers them; guards the standard descriptors (above); and ignores SIGXFSZ, so that a
// write beyond a file-size limit fails with EFBIG and ends in the tool's own failure message
// instead of a silent death by the signal. When a descriptor cannot be guarded, prints "Unable to
// open '/dev/null' for writing" (standard input) or "... for reading" (output or error) through
// runtime_err and exits with status 1; that message may go nowhere. SIGPIPE is left as inherited:
// a reader that went away ends the tool as it ends any other filter.
// REQUIRES: as for runtime_guard_std_descriptors.
void runtime_start_tool();

int32_t runtime_pid();

// usleep of milliseconds * 1000; returns usleep's result.
// REQUIRES: 0 <= milliseconds <= 4294967 (the microsecond count is 32 bits).
int runtime_sleep(int32_t milliseconds);

// Wall-clock milliseconds since the epoch, in whole seconds (the last three digits are 0).
int64_t runtime_getclock();

// Writes "[<pid>] " and then the formatted message to standard output (runtime_log) or standard
// error (runtime_err) and flushes the stream. The prefix comes once per call, so a message of
// several lines carries it on its first line only; the caller's format ends its own lines.
// Returns 0, or -1 when the stream failed to take or flush the text (output is truncated).
int runtime_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
int runtime_err(const char* format, ...) __attribute__((format(printf, 1, 2)));
