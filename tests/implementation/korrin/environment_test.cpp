// korrin started outside a terminal: standard descriptors closed, a standard output that fails
// or is non-blocking, a file-size limit, SIGINT inherited as ignored, a non-blocking standard
// input. Each environment is set up in the child before exec; what korrin printed, its status,
// what reached the server and what reached the disk are checked together.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

const std::string kPrompt = "\033[1;32mweb\033[31m$\033[0m ";
const std::string kIdleLine = "\033[35mStack is idle.\033[0m\n";
const std::string kStart = kIdleLine + kPrompt;

std::string stdout_failed(const std::string& reason) {
  return "\033[31mUnable to write to standard output: " + reason + "\033[0m\n";
}

// The download's one object: larger than the file-size limit of its row.
const std::string kObjectName = "data.bin";
const Bytes kObject(96 * 1024, 'o');
constexpr rlim_t kFileSizeLimit = 64 * 1024;
const std::string kNotice = "<object(data.bin)[98304]>\n";
const std::string kQuestion = "Object already exists, override? [y/N] ";

// The server's side of a select web session: every command is taken until korrin closes.
Script shell_session() {
  return select_idle_web().run([](Connection& connection) {
    while (connection.read_frame(nullptr)) {
    }
    return false;
  });
}

// A select web session whose first command is a download of the one object.
Script download_session() {
  return select_idle_web()
      .expect_frame()
      .send_frame(object(kObjectName, kObject.size()))
      .send_raw(kObject)
      .send_frame(end_of_objects())
      .run([](Connection& connection) {
        while (connection.read_frame(nullptr)) {
        }
        return false;
      });
}

Script list_session() { return Script().expect_frame().send_frame(reply_names({"b", "a"})); }

// ---- Environments, each run in the child before exec ----

void close_stdin() { close(STDIN_FILENO); }
void close_stdout() { close(STDOUT_FILENO); }
void close_stderr() { close(STDERR_FILENO); }

void stdout_to_dev_full() {
  int fd = open("/dev/full", O_WRONLY);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

// Standard output on a pipe whose reader has gone.
void stdout_to_closed_pipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(126);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

void stdout_to_closed_pipe_sigpipe_ignored() {
  stdout_to_closed_pipe();
  signal(SIGPIPE, SIG_IGN);
}

void limit_file_size() {
  struct rlimit limit = {kFileSizeLimit, kFileSizeLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
}

void ignore_sigint() { signal(SIGINT, SIG_IGN); }

void non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
void non_blocking_stdin() { non_blocking(STDIN_FILENO); }
void non_blocking_stdout() { non_blocking(STDOUT_FILENO); }

// ---- What the test does while korrin runs ----

// Returns the bytes the test itself put on korrin's standard output, which are taken out of it
// before it is compared.
using Meanwhile = std::function<std::string(test_support::Subprocess&)>;

// Types input once korrin has printed shown and waits for its standard input to become
// readable: it came too late for the first read.
void type_late(test_support::Subprocess& korrin, const std::string& shown, const std::string& input) {
  EXPECT_TRUE(korrin.wait_for_stdout(shown));
  EXPECT_TRUE(wait_until_polling_without_timeout(korrin.pid()));
  korrin.write_stdin(input);
}

Meanwhile late_at_prompt(const std::string& input) {
  return [input](test_support::Subprocess& korrin) {
    type_late(korrin, kStart, input);
    return std::string();
  };
}

Meanwhile late_at_question() {
  return [](test_support::Subprocess& korrin) {
    type_late(korrin, kStart, "download app\n");
    type_late(korrin, kStart + kNotice + kQuestion, "y\nexit\n");
    return std::string();
  };
}

Meanwhile sigint_at_prompt(const std::string& input) {
  return [input](test_support::Subprocess& korrin) {
    EXPECT_TRUE(korrin.wait_for_stdout(kStart));
    // Pending before the input arrives: a handler would end korrin before it reads the line.
    korrin.send_signal(SIGINT);
    korrin.write_stdin(input);
    return std::string();
  };
}

// SIGINT at the first prompt, which the test cannot see printed.
std::string sigint_when_reading(test_support::Subprocess& korrin) {
  EXPECT_TRUE(wait_until_reading_stdin(korrin.pid()));
  korrin.send_signal(SIGINT);
  return "";
}

// Fills the pipe of korrin's standard output at the first prompt, then types input: what korrin
// then prints finds the pipe full until the test reads it.
Meanwhile full_stdout_at_prompt(const std::string& input) {
  return [input](test_support::Subprocess& korrin) {
    EXPECT_TRUE(korrin.wait_for_stdout(kStart));
    std::string filler = fill_stdout_pipe(korrin.pid());
    write_stdin_only(korrin.pid(), input);
    // Waiting on the full pipe, with everything it has printed still held.
    EXPECT_TRUE(wait_until_polling_without_timeout(korrin.pid()));
    return filler;
  };
}

struct EnvironmentCase {
  const char* label;
  void (*environment)();
  std::vector<std::string> arguments;
  Script (*script)();
  std::string input;     // typed before korrin starts; then standard input is closed
  Meanwhile meanwhile;   // instead, while korrin runs; then standard input is closed
  bool exited;
  int status;            // exit status, or the signal that ended korrin
  std::string out;
  std::string err;
  std::vector<std::string> sent;  // the request, then each command, as the server read them
  Bytes trailing;                 // anything else korrin wrote onto the connection
  std::string old_file;           // data.bin before korrin starts; empty: none
  std::string file;               // data.bin afterwards; "-": no file
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.label; }

const std::vector<EnvironmentCase>& environment_cases() {
  static const std::vector<EnvironmentCase> cases = {
      // A closed standard descriptor is never the connection.
      {"StdinClosedEndsAtTheFirstPrompt", close_stdin, {"select", "web"}, shell_session, "", nullptr,
       true, 0, kStart, "", {"select web"}, "", "", "-"},
      {"StdoutClosedFailsTheList", close_stdout, {"list"}, list_session, "", nullptr,
       true, 1, "", stdout_failed("Bad file descriptor"), {"list"}, "", "", "-"},
      {"StdoutClosedFailsTheSession", close_stdout, {"select", "web"}, shell_session, "start\nexit\n", nullptr,
       true, 1, "", stdout_failed("Bad file descriptor"), {"select web", "start"}, "", "", "-"},
      {"StderrClosedKeepsTheFailureOffTheConnection", close_stderr, {"delete", "web"},
       [] { return Script().expect_frame().send_frame(reply_failure("no such stack")); }, "", nullptr,
       true, 1, "", "", {"delete web"}, "", "", "-"},
      // Whatever was printed and lost fails the run.
      {"DevFullFailsTheList", stdout_to_dev_full, {"list"}, list_session, "", nullptr,
       true, 1, "", stdout_failed("No space left on device"), {"list"}, "", "", "-"},
      {"DevFullFailsADownloadThatWroteItsFile", stdout_to_dev_full, {"select", "web"}, download_session,
       "download app\nexit\n", nullptr,
       true, 1, "", stdout_failed("No space left on device"), {"select web", "instance_download app"}, "", "", kObject},
      {"DevFullFailsASessionEndedBySigint", stdout_to_dev_full, {"select", "web"}, shell_session, "",
       sigint_when_reading,
       true, 1, "", stdout_failed("No space left on device"), {"select web"}, "", "", "-"},
      {"ClosedPipeWithSigpipeIgnoredFailsTheList", stdout_to_closed_pipe_sigpipe_ignored, {"list"}, list_session,
       "", nullptr, true, 1, "", stdout_failed("Broken pipe"), {"list"}, "", "", "-"},
      {"ClosedPipeStillEndsBySigpipe", stdout_to_closed_pipe, {"list"}, list_session, "", nullptr,
       false, SIGPIPE, "", "", {"list"}, "", "", "-"},
      // A non-blocking standard output is waited for, not written past.
      {"NonBlockingStdoutLosesNoLine", non_blocking_stdout, {"select", "web"}, shell_session, "",
       full_stdout_at_prompt("nosuch\nexit\n"),
       true, 0, kStart + "Unknown command 'nosuch'\n" + kPrompt, "", {"select web"}, "", "", "-"},
      // A write past the file-size limit fails like any failed write.
      {"FileSizeLimitFailsTheDownload", limit_file_size, {"select", "web"}, download_session,
       "download app\nexit\n", nullptr,
       true, 1, kStart + kNotice + kPrompt,
       "Object 'data.bin' not written: File too large\n",
       {"select web", "instance_download app"}, "", "", kObject.substr(0, kFileSizeLimit)},
      // Started out of the terminal's reach, korrin stays so.
      {"SigintIgnoredStaysIgnored", ignore_sigint, {"select", "web"}, shell_session, "",
       sigint_at_prompt("start\nexit\n"),
       true, 0, kStart + kPrompt, "", {"select web", "start"}, "", "", "-"},
      // A non-blocking standard input that has nothing yet has not ended.
      {"NonBlockingStdinFedLate", non_blocking_stdin, {"select", "web"}, shell_session, "",
       late_at_prompt("start\nexit\n"),
       true, 0, kStart + kPrompt, "", {"select web", "start"}, "", "", "-"},
      {"NonBlockingStdinAnswersTheQuestionLate", non_blocking_stdin, {"select", "web"}, download_session, "",
       late_at_question(),
       true, 0, kStart + kNotice + kQuestion + kPrompt, "", {"select web", "instance_download app"}, "", "old",
       kObject},
  };
  return cases;
}

class EnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

bool closes_a_standard_descriptor(const EnvironmentCase& c) {
  return c.environment == close_stdin || c.environment == close_stdout || c.environment == close_stderr;
}

TEST_P(EnvironmentTest, StatusLineServerAndDisk) {
  const EnvironmentCase& c = GetParam();
  if (closes_a_standard_descriptor(c) && !wrapper_of_korrin().empty()) {
    GTEST_SKIP() << wrapper_of_korrin() << " would open its log on the closed descriptor";
  }
  test_support::TempDir work;
  if (!c.old_file.empty()) test_support::write_file(work.file(kObjectName), c.old_file);
  AppServer server;
  server.start({c.script()});
  test_support::ProcessOptions options;
  options.cwd = work.path();
  options.in_child = c.environment;
  test_support::Subprocess korrin(korrin_command(server, c.arguments), options);
  std::string inserted;
  if (c.meanwhile) {
    inserted = c.meanwhile(korrin);
  } else if (!c.input.empty()) {
    korrin.write_stdin(c.input);
  }
  korrin.close_stdin();
  test_support::ProcessResult result = korrin.wait(60);
  std::vector<Received> received = server.finish();

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exited, c.exited);
  EXPECT_EQ(result.status, c.status);
  if (!inserted.empty()) {
    ASSERT_EQ(result.out.compare(0, kStart.size(), kStart), 0) << result.out.substr(0, 200);
    ASSERT_EQ(result.out.compare(kStart.size(), inserted.size(), inserted), 0);
    result.out.erase(kStart.size(), inserted.size());
  }
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  ASSERT_EQ(received.size(), 1u);
  std::vector<std::string> sent;
  for (size_t i = 0; i < received[0].frames.size(); ++i) {
    sent.push_back(i == 0 ? describe_request(received[0].frames[i]) : describe_command(received[0].frames[i]));
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(received[0].trailing, c.trailing);
  EXPECT_TRUE(received[0].client_closed);
  const std::string path = work.file(kObjectName);
  if (c.file == "-") {
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  } else {
    EXPECT_EQ(test_support::read_file(path), c.file);
  }
}

INSTANTIATE_TEST_SUITE_P(Korrin, EnvironmentTest, ::testing::ValuesIn(environment_cases()),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
