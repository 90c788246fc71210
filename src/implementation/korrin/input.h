// Standard input as the shell reads it: one byte per read, so that nothing typed after a line
// is taken from the terminal before it is wanted.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace korrin {

// Reads one byte of standard input into *byte. False at the end of input; a read that fails
// counts as the end too. An interrupted read is retried here, the one place for it.
inline bool read_input_byte(char* byte) {
  for (;;) {
    ssize_t count = read(STDIN_FILENO, byte, 1);
    if (count == 1) return true;
    if (count < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace korrin
