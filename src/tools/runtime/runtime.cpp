#include "runtime/runtime.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "toolbox/write_waiting.h"

runtime_signal_handler_t runtime_startup() { return signal(SIGPIPE, SIG_IGN); }

int runtime_guard_std_descriptors(int* unguarded) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Those below fd are open by now, so the lowest free number is fd itself.
    int opened = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      if (unguarded != nullptr) *unguarded = fd;
      return -1;
    }
  }
  return 0;
}

void runtime_start_tool() {
  // First, so that the guard's own message waits too; it opens no descriptor. Every writer of the
  // tools (runtime_log, the listing, yajl's text, the parser's report) prints through stdout and
  // stderr.
  wait_on_slow_readers();
  int unguarded = 0;
  if (runtime_guard_std_descriptors(&unguarded) != 0) {
    runtime_err(unguarded == STDIN_FILENO ? "Unable to open '%s' for writing\n" : "Unable to open '%s' for reading\n",
                "/dev/null");
    exit(1);
  }
  signal(SIGXFSZ, SIG_IGN);
}

int32_t runtime_pid() { return static_cast<int32_t>(getpid()); }

int runtime_sleep(int32_t milliseconds) {
  // The count is formed in 32 bits; see the header's bound.
  uint32_t microseconds = static_cast<uint32_t>(milliseconds) * 1000u;
  return usleep(static_cast<useconds_t>(microseconds));
}

int64_t runtime_getclock() { return static_cast<int64_t>(time(nullptr)) * 1000; }

namespace {

// Prefix, message and flush are three calls; any of them failing means the text did not
// arrive whole.
int write_message(FILE* stream, const char* format, va_list arguments) {
  int result = 0;
  if (fprintf(stream, "[%d] ", static_cast<int>(getpid())) < 0) result = -1;
  if (vfprintf(stream, format, arguments) < 0) result = -1;
  if (fflush(stream) != 0) result = -1;
  return result;
}

}  // namespace

int runtime_log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = write_message(stdout, format, arguments);
  va_end(arguments);
  return result;
}

int runtime_err(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = write_message(stderr, format, arguments);
  va_end(arguments);
  return result;
}
