#include "korrin/standard_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolbox/runtime.h"
#include "toolbox/write_waiting.h"

namespace korrin {

namespace {

char failure_text[256];
size_t failure_length = 0;
// As for the object guard's line: the release orders the line before the flag.
std::atomic<bool> failed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler reads failed");

void note_failure(int error_number) {
  if (failed.load(std::memory_order_relaxed)) return;
  int length = snprintf(failure_text, sizeof(failure_text), "\033[31mUnable to write to standard output: %s\033[0m\n",
                        strerror(error_number));
  failure_length = length > 0 && static_cast<size_t>(length) < sizeof(failure_text)
                       ? static_cast<size_t>(length)
                       : strlen(failure_text);
  failed.store(true, std::memory_order_release);
}

// stdio drops what it holds when a write fails, EAGAIN included: the wait happens here, below it.
ssize_t write_stdout(void*, const char* bytes, size_t size) {
  const size_t done = write_waiting(STDOUT_FILENO, bytes, size);
  // Short of size: stdio marks the stream failed.
  if (done < size) note_failure(errno);
  return static_cast<ssize_t>(done);
}

void check_at_exit() {
  if (fflush(stdout) != 0 || ferror(stdout)) note_failure(EIO);
  if (!failed.load(std::memory_order_acquire)) return;
  Runtime.error("%s", failure_text);
  // exit is already running: a second one would be undefined.
  _exit(1);
}

}  // namespace

void hold_standard_output() {
  // A failure on standard error is not reported: there is nowhere left to report it.
  wait_on_slow_readers(write_stdout);
  atexit(check_at_exit);
}

const char* standard_output_failure(size_t* length) {
  if (!failed.load(std::memory_order_acquire)) return nullptr;
  *length = failure_length;
  return failure_text;
}

}  // namespace korrin
