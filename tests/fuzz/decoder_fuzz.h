// The property both decoder fuzzers check: every input either decodes or throws Error, and a
// decoded message, encoded again by the test codec, decodes to bytes that encode the same way.
// Anything else (another exception, a crash, a leak, a sanitizer report) fails the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolbox/basic_types.h"
#include "toolbox/instream_imp.h"

namespace decoder_fuzz {

// Owner is the message's owner class; load its korrin decoder; encode the test codec's encoder
// of a finalized owner.
template <class Owner, class Load, class Encode>
int check(const uint8_t* data, size_t size, Load load, Encode encode) {
  std::string first;
  {
    Owner owner;
    try {
      InstreamMemImpl memory(data, size);
      load(owner.as_writeable(), memory.stream());
    } catch (const Error&) {
      return 0;
    }
    first = encode(owner);
  }
  // Texts cut at a NUL and keys sorted may change the bytes once, never a second time; an Error
  // here escapes and fails the run.
  Owner again;
  InstreamMemImpl memory(first.data(), first.size());
  load(again.as_writeable(), memory.stream());
  if (encode(again) != first) __builtin_trap();
  return 0;
}

}  // namespace decoder_fuzz
