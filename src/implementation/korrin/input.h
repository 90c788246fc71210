// Standard input as the shell reads it: one byte per read, so that nothing typed after a line
// is taken from the terminal before it is wanted.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "toolbox/retry_eintr.h"

namespace korrin {

// Reads one byte of standard input into *byte. False at the end of input; a read that fails
// counts as the end too. An interrupted read is tried again, and so is the wait (as a read with
// restart semantics would be). A non-blocking input that has nothing yet is waited for until it
// is readable: it has not ended.
inline bool read_input_byte(char* byte) {
  for (;;) {
    const ssize_t count = retry_eintr([byte] { return read(STDIN_FILENO, byte, 1); });
    if (count == 1) return true;
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    struct pollfd readable = {STDIN_FILENO, POLLIN, 0};
    if (retry_eintr([&readable] { return poll(&readable, 1, -1); }) < 0) return false;
  }
}

}  // namespace korrin
