// The SIGINT handler around an object's guard, each case in a child process: where the signal
// lands in the guard's life decides between the object's line with status 1 and the session's
// status. The signal is sent by the process to itself, so it lands exactly there.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "korrin/entry_point.h"
#include "korrin/options.h"
#include "toolbox/basic_types.h"

namespace korrin {
namespace {

void interrupt() { kill(getpid(), SIGINT); }

void fail_to_close() { throw Error(Error::io_failure, "Unable to write 'logs/app.log': No space left on device"); }

struct GuardCase {
  const char* label;
  int status_so_far;
  void (*run)(ObjectWriteGuard* guard);
  int status;
  bool named;  // the object's "not written: interrupted" line
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.label; }

const GuardCase kGuardCases[] = {
    {"WhileRaised", 0, [](ObjectWriteGuard*) { interrupt(); }, 1, true},
    // Held until the guard is down: the file is whole by then.
    {"DuringTheClose", 0, [](ObjectWriteGuard* guard) { guard->close_whole(interrupt); }, 0, false},
    {"DuringTheCloseAfterAnEarlierFailure", 1, [](ObjectWriteGuard* guard) { guard->close_whole(interrupt); }, 1,
     false},
    {"AfterTheClose", 0,
     [](ObjectWriteGuard* guard) {
       guard->close_whole([] {});
       interrupt();
     },
     0, false},
    // Let in while the close's error leaves, with the guard still raised.
    {"DuringAFailedClose", 0,
     [](ObjectWriteGuard* guard) {
       guard->close_whole([] {
         interrupt();
         fail_to_close();
       });
     },
     1, true},
    // The status already says so when the guard goes down with the error.
    {"AfterAFailedClose", 0,
     [](ObjectWriteGuard* guard) {
       try {
         guard->close_whole(fail_to_close);
       } catch (const Error&) {
       }
       guard->lower();
       interrupt();
     },
     1, false},
    {"WhileLowered", 0,
     [](ObjectWriteGuard* guard) {
       guard->lower();
       interrupt();
     },
     0, false},
    {"RaisedAgain", 0,
     [](ObjectWriteGuard* guard) {
       guard->lower();
       guard->reraise();
       interrupt();
     },
     1, true},
};

class ObjectWriteGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ObjectWriteGuardTest, SigintEndsWithTheObjectsLineOnlyWhileItIsRaised) {
  const GuardCase& c = GetParam();
  EXPECT_EXIT(
      {
        install_sigint_handler();
        gv_shell_started = 1;
        gv_status = c.status_so_far;
        ObjectWriteGuard guard("logs/app.log");
        c.run(&guard);
      },
      ::testing::ExitedWithCode(c.status), c.named ? "^Object 'logs/app\\.log' not written: interrupted\n$" : "^$");
}

INSTANTIATE_TEST_SUITE_P(Korrin, ObjectWriteGuardTest, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.label; });

// The object's name came from the server: its line shows the control characters as escapes.
TEST(ObjectWriteGuardLine, ShowsTheNamesControlBytesAsEscapes) {
  EXPECT_EXIT(
      {
        install_sigint_handler();
        ObjectWriteGuard guard("a\033]0;title\a\rFORGED\n\xc2\x9b" "31mb");
        interrupt();
      },
      ::testing::ExitedWithCode(1),
      "^Object 'a\\\\033]0;title\\\\a\\\\rFORGED\\\\n\\\\302\\\\23331mb' not written: interrupted\n$");
}

}  // namespace
}  // namespace korrin
