// Standard input as the shell reads it: one byte per read, so that nothing typed after a line
// is taken from the terminal before it is wanted.
#pragma once

#include <unistd.h>

#include "toolbox/retry_eintr.h"

namespace korrin {

// Reads one byte of standard input into *byte. False at the end of input; a read that fails
// counts as the end too. An interrupted read is tried again.
inline bool read_input_byte(char* byte) {
  return retry_eintr([byte] { return read(STDIN_FILENO, byte, 1); }) == 1;
}

}  // namespace korrin
