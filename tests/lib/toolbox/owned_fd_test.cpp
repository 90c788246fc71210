/*
 * Checks OwnedFd on the two ends of a pipe. The destructor closes the held descriptor unless
 * release handed it back. reset closes the old descriptor and holds the new one. A move leaves the
 * source at -1, and move-assignment closes what the target held. Pipe closes afterwards only the
 * ends still open.
 */
#include "toolbox/owned_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <type_traits>
#include <utility>

namespace {

// fcntl(F_GETFD) returns -1 for a descriptor that is not open, so false here means the owner
// closed it.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Two open descriptors that the test itself closes only when an owner failed to.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (is_open(fd)) close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

TEST(OwnedFdTest, ClosesOnDestructionUnlessReleased) {
  Pipe pipe;
  {
    OwnedFd closed(pipe.fds[0]);
    OwnedFd released(pipe.fds[1]);
    EXPECT_EQ(released.release(), pipe.fds[1]);
    EXPECT_EQ(released.get(), -1);
  }
  EXPECT_FALSE(is_open(pipe.fds[0]));
  // The released end stays open past the scope, and the Pipe destructor closes it.
  EXPECT_TRUE(is_open(pipe.fds[1]));
}

TEST(OwnedFdTest, ResetClosesTheOldDescriptorAndOwnsTheNewOne) {
  Pipe pipe;
  {
    OwnedFd owner(pipe.fds[0]);
    owner.reset(pipe.fds[1]);
    EXPECT_FALSE(is_open(pipe.fds[0]));
    EXPECT_EQ(owner.get(), pipe.fds[1]);
    EXPECT_TRUE(is_open(pipe.fds[1]));
  }
  EXPECT_FALSE(is_open(pipe.fds[1]));
}

TEST(OwnedFdTest, MovingHandsOwnershipOverAndClosesWhatTheTargetHeld) {
  static_assert(!std::is_copy_constructible_v<OwnedFd> && !std::is_copy_assignable_v<OwnedFd>);
  Pipe pipe;
  {
    OwnedFd source(pipe.fds[0]);
    OwnedFd moved(std::move(source));
    EXPECT_EQ(source.get(), -1);
    EXPECT_EQ(moved.get(), pipe.fds[0]);

    OwnedFd target(pipe.fds[1]);
    target = std::move(moved);
    EXPECT_FALSE(is_open(pipe.fds[1]));
    EXPECT_EQ(moved.get(), -1);
    EXPECT_EQ(target.get(), pipe.fds[0]);
    EXPECT_TRUE(is_open(pipe.fds[0]));
  }
  EXPECT_FALSE(is_open(pipe.fds[0]));
}

}  // namespace
