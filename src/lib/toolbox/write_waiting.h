// write_waiting: the one place where the programs' writes to a descriptor wait for a slow reader.
// A parent may leave standard output or standard error non-blocking (and with 2>&1 both share
// the flag); a full descriptor then answers EAGAIN, which only means "later". Header-only, like
// retry_eintr.h, so that the image tools use it without linking the toolbox.
#pragma once

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include "toolbox/retry_eintr.h"

// For a write on fd that has just failed: when errno says that fd is non-blocking and full, waits
// until fd takes more and returns true (write again). false for any other failure, errno kept.
// Only poll: safe in a signal handler. A reader that goes away wakes the wait, and the next write
// then fails for real.
inline bool wait_writable_after_failure(int fd) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  struct pollfd writable = {fd, POLLOUT, 0};
  return retry_eintr([&] { return poll(&writable, 1, -1); }) >= 0;
}

// Writes all size bytes of data to fd, waiting whenever fd is full and retrying interrupted
// writes. The count written: size, or less with errno saying why (EIO where the system wrote
// nothing and gave no reason). Safe in a signal handler.
inline size_t write_waiting(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t count = retry_eintr([&] { return write(fd, bytes + done, size - done); });
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count == 0) {
      errno = EIO;
      break;
    } else if (!wait_writable_after_failure(fd)) {
      break;
    }
  }
  return done;
}

// stdio drops what it holds when a write fails, EAGAIN included, so the wait has to sit below it:
// a stream over fd whose every write goes through write, by default write_waiting_cookie, which
// gets fd as its cookie and writes with write_waiting. A short write marks the stream failed
// (ferror) with errno from the write. Buffering as setvbuf's mode says. Null when the stream
// cannot be made. fopencookie is glibc's; the BSDs and macOS have funopen for the same.
inline ssize_t write_waiting_cookie(void* cookie, const char* bytes, size_t size) {
  return static_cast<ssize_t>(write_waiting(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), bytes, size));
}

inline FILE* open_waiting_stream(int fd, int buffering, cookie_write_function_t* write = write_waiting_cookie) {
  cookie_io_functions_t functions = {nullptr, write, nullptr, nullptr};
  FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "w", functions);
  if (stream != nullptr && setvbuf(stream, nullptr, buffering, BUFSIZ) != 0) {
    fclose(stream);
    return nullptr;
  }
  return stream;
}

// A program's start-up: stdout and stderr become waiting streams, buffered as stdio buffers them
// (standard output by lines at a terminal and in blocks elsewhere, standard error not at all, so
// that each message leaves whole and at once and an out-of-memory line needs no buffer).
// write_stdout, when given, writes standard output's bytes in place of write_waiting_cookie, and
// must wait as it does. Where a stream cannot be made, stdio's own stays.
// REQUIRES: nothing has been printed yet.
inline void wait_on_slow_readers(cookie_write_function_t* write_stdout = write_waiting_cookie) {
  FILE* output = open_waiting_stream(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF, write_stdout);
  if (output != nullptr) stdout = output;
  FILE* error = open_waiting_stream(STDERR_FILENO, _IONBF);
  if (error != nullptr) stderr = error;
}
