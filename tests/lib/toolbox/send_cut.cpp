#include "send_cut.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

struct Cut {
  int fd = -1;
  size_t allowed = 0;
  int refusals = 0;
};

Cut cut;

}  // namespace

namespace socket_test {

SendCut::SendCut(int fd, size_t allowed, int refusals) {
  EXPECT_EQ(cut.fd, -1) << "one cut at a time";
  cut = {fd, allowed, refusals};
}

SendCut::~SendCut() { cut = {}; }

bool SendCut::met() const { return cut.refusals == 0; }

}  // namespace socket_test

// Defined in the program, it takes the place of the C library's send for the code linked in;
// sendto with no address is the same call underneath.
extern "C" ssize_t send(int fd, const void* data, size_t length, int flags) {
  if (fd != cut.fd || cut.refusals == 0) return sendto(fd, data, length, flags, nullptr, 0);
  if (cut.allowed == 0) {
    --cut.refusals;
    errno = EAGAIN;
    return -1;
  }
  if (length > cut.allowed) length = cut.allowed;
  ssize_t count = sendto(fd, data, length, flags, nullptr, 0);
  if (count > 0) cut.allowed -= static_cast<size_t>(count);
  return count;
}
