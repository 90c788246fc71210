// runtime_guard_std_descriptors and runtime_start_tool in a child process whose standard
// descriptors are partly closed.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
  // A descriptor limit that leaves no room for /dev/null on the first closed one (-1: no limit);
  // the call then fails and names that descriptor.
  int descriptor_limit;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.label; }

class GuardStdDescriptors : public ::testing::TestWithParam<ClosedCase> {};

// Whether fd is /dev/null, open only against its use: standard input for writing, the others for
// reading, so that a read of 0 or a write of 1 or 2 fails with EBADF instead of succeeding.
bool guarded_against_use(int fd, const struct stat& null_device) {
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISCHR(now.st_mode) || now.st_rdev != null_device.st_rdev) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) != (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY)) return false;
  char byte = 'x';
  errno = 0;
  ssize_t used = fd == STDIN_FILENO ? read(fd, &byte, 1) : write(fd, &byte, 1);
  return used == -1 && errno == EBADF;
}

// In the child, each closed descriptor must come back guarded and each open one must still be
// the file it was; under the limit, the first closed one stays closed and is the one named. The
// exit status carries one bit per descriptor that is wrong, and 8 for a wrong result.
TEST_P(GuardStdDescriptors, GuardsTheClosedOnesAndLeavesTheOthers) {
  const ClosedCase& c = GetParam();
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
    // Only 0 to 2 may stay open for the limit to bite at the first closed one.
    for (int fd = 3; fd < 64; fd++) close(fd);
    for (int fd : c.closed) close(fd);
    if (c.descriptor_limit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(c.descriptor_limit), static_cast<rlim_t>(c.descriptor_limit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(16);
    }
    int unguarded = -1;
    int result = runtime_guard_std_descriptors(&unguarded);
    bool fails = c.descriptor_limit >= 0;
    int status = 0;
    if (result != (fails ? -1 : 0) || (fails && unguarded != c.closed.front())) status |= 8;
    for (int fd = 0; fd <= 2; fd++) {
      bool closed = false;
      for (int closed_fd : c.closed) closed = closed || closed_fd == fd;
      bool ok;
      if (!closed) {
        struct stat now;
        ok = fstat(fd, &now) == 0 && now.st_dev == before[fd].st_dev && now.st_ino == before[fd].st_ino;
      } else if (fails && fd == c.closed.front()) {
        ok = fcntl(fd, F_GETFD) == -1 && errno == EBADF;
      } else if (fails) {
        continue;  // may be either
      } else {
        ok = guarded_against_use(fd, null_device);
      }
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
                         ::testing::Values(ClosedCase{"AllThree", {0, 1, 2}, -1},
                                           ClosedCase{"InputOnly", {0}, -1},
                                           ClosedCase{"OutputOnly", {1}, -1},
                                           ClosedCase{"ErrorOnly", {2}, -1},
                                           ClosedCase{"InputAndError", {0, 2}, -1},
                                           ClosedCase{"None", {}, -1},
                                           ClosedCase{"InputWithoutRoom", {0}, 0},
                                           ClosedCase{"OutputWithoutRoom", {1}, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// After start-up, SIGXFSZ is ignored and SIGPIPE is as it was inherited.
TEST(StartTool, IgnoresTheFileSizeSignalAndLeavesSigpipe) {
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        runtime_start_tool();
        bool ok = signal(SIGXFSZ, SIG_DFL) == SIG_IGN && signal(SIGPIPE, SIG_DFL) == SIG_DFL;
        _exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A descriptor that cannot be guarded ends the start-up with the line that names the mode in
// which /dev/null could not be opened, on standard error, and status 1.
TEST(StartTool, ReportsTheModeThatCouldNotBeOpened) {
  struct Case {
    int closed;
    const char* line;
  };
  for (const Case& c : {Case{0, "Unable to open '/dev/null' for writing\n"},
                        Case{1, "Unable to open '/dev/null' for reading\n"}}) {
    auto start_without_room = [&c] {
      for (int fd = 3; fd < 64; fd++) close(fd);
      close(c.closed);
      struct rlimit limit = {static_cast<rlim_t>(c.closed), static_cast<rlim_t>(c.closed)};
      setrlimit(RLIMIT_NOFILE, &limit);
      runtime_start_tool();
      _exit(0);
    };
    // Not anchored at the end: without a descriptor to spare, a sanitizer's checks at exit may
    // complain after the line.
    EXPECT_EXIT(start_without_room(), ::testing::ExitedWithCode(1), std::string("^\\[[0-9]+\\] ") + c.line)
        << c.line;
  }
}

}  // namespace
