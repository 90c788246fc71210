// The interactive shell end to end: korrin reads its commands from a pipe, and the scripted
// server records exactly what reached it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

const std::string kPrompt = "\033[1;32mweb\033[31m$\033[0m ";
const std::string kIdleLine = "\033[35mStack is idle.\033[0m\n";
const std::string kRunningLine = "\033[35mStack is running.\033[0m\n";

const std::string kHelpText =
    "client commands:\n"
    "help           - print help message\n"
    "clear          - clear screen\n"
    "listen         - listen for server messages\n"
    "exit           - exit client shell\n"
    "server commands:\n"
    "start          - start stack\n"
    "stop           - stop stack\n"
    "runenv_update  - update runtime cache\n"
    "readlog <num>  - read <num> lines from the log\n"
    "upgrade <sys>  - upgrade system to latest runtime\n"
    "restart <sys>  - restart system\n"
    "download <sys> - download instance data from system\n";

// select web, answered with the stack's name and an idle status; afterwards the server takes
// every command the client sends until it closes.
Script idle_stack() {
  return select_idle_web().run([](Connection& connection) {
        while (connection.read_frame(nullptr)) {
        }
        return false;
      });
}

std::vector<std::string> commands_of(const Received& received) {
  std::vector<std::string> commands;
  for (size_t i = 1; i < received.frames.size(); ++i) commands.push_back(describe_command(received.frames[i]));
  return commands;
}

Session run_shell(const std::string& input) {
  test_support::ProcessOptions options;
  options.stdin_data = input;
  return run_session({idle_stack()}, {"select", "web"}, options);
}

struct Line {
  std::string text;     // typed, without its line feed
  std::string output;   // printed after the prompt
  std::string command;  // what reaches the server, empty for nothing
};

TEST(KorrinShell, EachLineIsCarriedOutAndOnlyServerCommandsAreSent) {
  const Line lines[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"help", kHelpText, ""},
      {"clear", "\033[H\033[2J", ""},
      {"START", "Unknown command 'START'\n", ""},
      {"readlog", "Missing argument\n", ""},
      {"readlog ", "Missing argument\n", ""},
      {"readlog 25x", "", "read_log 25"},
      {"readlog -1", "", "read_log 18446744073709551615"},
      // Beyond int: the low 32 bits, as the C library's atoi gives them.
      {"readlog 4294967297", "", "read_log 1"},
      {"upgrade  web", "", "upgrade  web"},
      {"restart web extra", "", "restart web extra"},
      {"  download", "Missing argument\n", ""},
      {"runenv_update x", "", "runenv_update"},
      {"start", "", "start"},
      {"stop", "", "stop"},
      {"exit", "", ""},
  };
  std::string input;
  std::string expected_out = kIdleLine;
  std::vector<std::string> expected_commands;
  for (const Line& line : lines) {
    input += line.text + "\n";
    expected_out += kPrompt + line.output;
    if (!line.command.empty()) expected_commands.push_back(line.command);
  }
  input += "start\n";  // after exit: never read

  Session session = run_shell(input);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(describe_request(session.received[0].frames.at(0)), "select web");
  EXPECT_EQ(commands_of(session.received[0]), expected_commands);
  EXPECT_TRUE(session.received[0].client_closed);
}

TEST(KorrinShell, CountThatReadsAsZeroEndsTheSessionWithNothingSent) {
  for (const char* line : {"readlog abc\n", "readlog 0\n", "readlog  \n"}) {
    SCOPED_TRACE(line);
    Session session = run_shell(std::string(line) + "start\n");
    ASSERT_TRUE(session.process.exited);
    EXPECT_EQ(session.process.status, 1);
    EXPECT_EQ(session.process.out, kIdleLine + kPrompt);
    EXPECT_EQ(session.process.err, "Session terminated by error, illegal value for natural number\n");
    ASSERT_EQ(session.received.size(), 1u);
    EXPECT_EQ(commands_of(session.received[0]), std::vector<std::string>{});
  }
}

TEST(KorrinShell, EndOfInputEndsTheSessionAndAnUnfinishedLineIsNotRun) {
  Session session = run_shell("stop\nstart");
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, kIdleLine + kPrompt + kPrompt);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(commands_of(session.received[0]), std::vector<std::string>{"stop"});
}

// An over-long line is refused whole: neither its start (a cut system name) nor its rest runs.
TEST(KorrinShell, OverLongLineIsRefusedWhole) {
  const std::string longest = "upgrade " + std::string(4095 - 8, 's');
  Session session = run_shell("upgrade " + std::string(5000, 's') + " start\n" + longest + "\nexit\n");
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, kIdleLine + kPrompt + "Line too long, ignored\n" + kPrompt + kPrompt);
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(commands_of(session.received[0]), std::vector<std::string>{longest});
}

TEST(KorrinShell, BatchModeNeverPrompts) {
  test_support::ProcessOptions options;
  options.stdin_data = "start\n";
  Session session = run_session({idle_stack()}, {"--batch", "select", "web"}, options);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, "");
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(commands_of(session.received[0]), std::vector<std::string>{});
}

TEST(KorrinShell, StartShowsTheStatusesThatFollowBeforeTheNextPrompt) {
  AppServer server;
  server.start({select_idle_web()
                    .expect_frame()
                    .send_frame(job_status({JobType::system, "db", JobState::running, JobRuntime::builtin, ""}))
                    .send_frame(stack_status(StackState::running))});
  test_support::Subprocess korrin(korrin_command(server, {"select", "web"}));
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt));
  korrin.write_stdin("start\n");
  const std::string after_start =
      kIdleLine + kPrompt +
      "State-change>\033[1m system 'db'                      state:running  version:<builtin>\033[0m\n" +
      kRunningLine + kPrompt;
  ASSERT_TRUE(korrin.wait_for_stdout(after_start));
  korrin.close_stdin();
  test_support::ProcessResult result = korrin.wait();
  std::vector<Received> received = server.finish();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, after_start);
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(commands_of(received[0]), std::vector<std::string>{"start"});
}

// listen hands the terminal back to the server's messages; SIGINT returns to the prompt, and a
// second SIGINT at the prompt ends the program with status 0.
TEST(KorrinShell, InterruptWhileListeningReturnsToThePrompt) {
  const std::string record = "\033[36mThu Jan  1 00:00:00 1970 [INFO]\033[0m: while listening\n";
  AppServer server;
  server.start({select_idle_web()
                    // Waits in the socket until the shell gives up the terminal.
                    .send_frame(log_record(Channel::text, kUnixEpochJulian, "while listening"))});
  test_support::Subprocess korrin(korrin_command(server, {"select", "web"}));
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt));
  korrin.write_stdin("listen\n");
  ASSERT_TRUE(wait_until_polling(korrin.pid()));
  korrin.send_signal(SIGINT);
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt + record + kPrompt));
  korrin.send_signal(SIGINT);
  test_support::ProcessResult result = korrin.wait();
  server.finish();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kIdleLine + kPrompt + record + kPrompt);
  EXPECT_EQ(result.err, "");
}

struct FailureCase {
  const char* label;
  Script script;
  const char* file;   // made in the working directory before the run, null: none
  const char* input;  // typed at the prompt
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class InterruptWhilePrintingAFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A failure that is being printed already counts: SIGINT while its line is stuck on a full
// standard error ends the program with status 1, not with the 0 of the session before it.
TEST_P(InterruptWhilePrintingAFailureTest, EndsWithStatusOne) {
  const FailureCase& c = GetParam();
  test_support::TempDir work;
  if (c.file != nullptr) test_support::write_file(work.file(c.file), "old");
  FullStderr stderr_fifo;
  AppServer server;
  server.start({c.script});
  test_support::ProcessOptions options;
  options.cwd = work.path();
  test_support::Subprocess korrin(stderr_fifo.wrap(korrin_command(server, {"select", "web"})), options);
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt));
  korrin.write_stdin(c.input);
  ASSERT_TRUE(wait_until_writing(korrin.pid()));
  korrin.send_signal(SIGINT);
  test_support::ProcessResult result = korrin.wait();
  server.finish();
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, 1);
}

const FailureCase kFailures[] = {
    // "Session terminated by error, ...": the count is refused.
    {"SessionError", idle_stack(), nullptr, "readlog 0\n"},
    // "Object '../up.txt' not written: ...".
    {"RefusedObject",
     select_idle_web().expect_frame().send_frame(object("../up.txt", 2)).send_raw("up").send_frame(end_of_objects()),
     nullptr, "download app\n"},
    // "Object 'nnn...' not written: File name too long".
    {"ObjectTheFileSystemRefuses",
     select_idle_web()
         .expect_frame()
         .send_frame(object(std::string(300, 'n'), 2))
         .send_raw("no")
         .send_frame(end_of_objects()),
     nullptr, "download app\n"},
    // "Error: unexpected connection close!", while a declined object's bytes are drained.
    {"ClosedDuringAnObject",
     select_idle_web().expect_frame().send_frame(object("kept.txt", 10)).send_raw("new").close(), "kept.txt",
     "download app\nn\n"},
};

INSTANTIATE_TEST_SUITE_P(KorrinShell, InterruptWhilePrintingAFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
