// A full socket at a chosen byte: this test program's own send, which the socket code under test
// calls in place of the system's.
#pragma once

#include <cstddef>

namespace socket_test {

// While it lives, sends on fd put out `allowed` more bytes: the send that reaches the limit
// returns short, and the next `refusals` sends fail with EAGAIN; later sends go through. Other
// descriptors are not touched. One at a time, for the thread that sends on fd.
class SendCut {
 public:
  SendCut(int fd, size_t allowed, int refusals = 1);
  ~SendCut();
  SendCut(const SendCut&) = delete;
  SendCut& operator=(const SendCut&) = delete;

  // Whether the limit was reached and every refusal given.
  bool met() const;
};

}  // namespace socket_test
