// runtime_guard_std_descriptors in a child process whose standard descriptors are partly closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace {

struct ClosedCase {
  const char* label;
  std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.label; }

class GuardStdDescriptors : public ::testing::TestWithParam<ClosedCase> {};

// In the child, each closed descriptor must come back as /dev/null and each open one must still
// be the file it was. The exit status carries one bit per descriptor that is wrong, and 8 for a
// failed call.
TEST_P(GuardStdDescriptors, OpensTheClosedOnesOnDevNullAndLeavesTheOthers) {
  struct stat null_device;
  ASSERT_EQ(stat("/dev/null", &null_device), 0);
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The open ones become pipes, which /dev/null cannot be mistaken for.
    int pipes[3][2];
    struct stat before[3];
    for (int fd = 0; fd <= 2; fd++) {
      if (pipe(pipes[fd]) != 0 || dup2(pipes[fd][0], fd) != fd || fstat(fd, &before[fd]) != 0) _exit(16);
    }
    for (int fd : GetParam().closed) close(fd);
    int status = runtime_guard_std_descriptors() == 0 ? 0 : 8;
    for (int fd = 0; fd <= 2; fd++) {
      bool closed = false;
      for (int c : GetParam().closed) closed = closed || c == fd;
      struct stat now;
      bool ok = fstat(fd, &now) == 0;
      if (ok && closed) ok = S_ISCHR(now.st_mode) && now.st_rdev == null_device.st_rdev;
      if (ok && !closed) ok = now.st_dev == before[fd].st_dev && now.st_ino == before[fd].st_ino;
      if (!ok) status |= 1 << fd;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, GuardStdDescriptors,
                         ::testing::Values(ClosedCase{"AllThree", {0, 1, 2}}, ClosedCase{"OutputOnly", {1}},
                                           ClosedCase{"InputAndError", {0, 2}}, ClosedCase{"None", {}}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
