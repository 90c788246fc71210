// korrin started outside a terminal: standard descriptors closed, a standard output that fails
// or is non-blocking, a file-size limit, SIGINT inherited as ignored, a non-blocking standard
// input, and readers that are slow on a non-blocking standard output or error. Each environment
// is set up in the child before exec; what korrin printed, its status, what reached the server
// and what reached the disk are checked together.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "korrin/app_server/wire.h"
#include "korrin_usage.h"
#include "session.h"
#include "support/command_line_report.h"
#include "support/probes.h"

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

// ---- Slow readers ----

// What a reader that has not read yet leaves in the pipe: the pipe is cut to this one page and
// filled before korrin starts, so that korrin's first write there finds it full.
constexpr char kUnreadByte = '#';
const std::string kUnread(test_support::kPipePage, kUnreadByte);

// Which pipe is read slowly. one_file: standard error is standard output (2>&1), one open file
// whose O_NONBLOCK both share.
enum class Slow { stdout_pipe, stderr_pipe, one_file };

// Long enough that the file system refuses each name, numbered so that a lost line shows.
std::string refused_name(int index) {
  char number[8];
  snprintf(number, sizeof(number), "%04d", index);
  return std::string(NAME_MAX - 2, 'n') + number;
}
constexpr int kRefusedObjects = 2000;

// A download of kRefusedObjects objects of one byte each, every one refused.
Script refused_objects_session() {
  Script script = select_idle_web().expect_frame();
  for (int i = 0; i < kRefusedObjects; ++i) script.send_frame(object(refused_name(i), 1)).send_raw("x");
  return script.send_frame(end_of_objects()).run([](Connection& connection) {
    while (connection.read_frame(nullptr)) {
    }
    return false;
  });
}

std::string refused_objects_out() {
  std::string out = kStart;
  for (int i = 0; i < kRefusedObjects; ++i) out += "<object(" + refused_name(i) + ")[1]>\n";
  return out + kPrompt;
}

std::string refused_objects_err() {
  std::string err;
  for (int i = 0; i < kRefusedObjects; ++i) err += "Object '" + refused_name(i) + "' not written: File name too long\n";
  return err;
}

std::vector<std::string> many_names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("stack-" + std::to_string(1000 + i));
  return names;
}

std::string many_names_out() {
  std::string out;
  for (const std::string& name : many_names()) out += "'" + name + "'\n";
  return out;
}

// An object whose bytes stop coming after a part, so that SIGINT finds its file open.
const std::string kCutNotice = "<object(cut.bin)[4096]>\n";
Script cut_object_session() {
  return select_idle_web().expect_frame().send_frame(object("cut.bin", 4096)).send_raw(Bytes(1000, 'c'));
}

// SIGINT while the cut object's bytes are awaited, with standard error full again. Returns what
// it put there.
std::string sigint_in_the_cut_object(test_support::Subprocess& korrin) {
  korrin.write_stdin("download app\n");
  EXPECT_TRUE(korrin.wait_for_stdout(kStart + kCutNotice));
  EXPECT_TRUE(wait_until_receiving(korrin.pid()));
  std::string filler = fill_stderr_pipe(korrin.pid());
  korrin.send_signal(SIGINT);
  return filler;
}

// After first, a SIGINT that korrin took and whose line waits for a reader that never comes, a
// second SIGINT. Returns what first put on the slow pipe.
std::string sigint_again(test_support::Subprocess& korrin, const std::string& first) {
  // Only the handler waits without a time-out here. A second SIGINT sent before the handler ran
  // would merge into the first.
  EXPECT_TRUE(wait_until_polling_without_timeout(korrin.pid()));
  korrin.send_signal(SIGINT);
  // Nothing is read meanwhile, so only the second SIGINT can end it.
  EXPECT_TRUE(wait_until_ended(korrin.pid()));
  return first;
}

std::string two_sigints_in_the_cut_object(test_support::Subprocess& korrin) {
  return sigint_again(korrin, sigint_in_the_cut_object(korrin));
}

std::string two_sigints_when_reading(test_support::Subprocess& korrin) {
  return sigint_again(korrin, sigint_when_reading(korrin));
}

struct SlowReaderCase {
  const char* label;
  Slow slow;
  void (*also)();                      // more of the environment, run first; null: nothing
  std::vector<std::string> arguments;  // after the program; kPort stands for the server's port
  Script (*script)();                  // null: korrin does not connect
  std::string input;                   // typed at the start; then standard input is closed
  // Instead, while korrin runs: returns what it put on the slow pipe besides kUnread.
  std::string (*meanwhile)(test_support::Subprocess&);
  int status;       // exit status, or minus the signal that ended korrin
  std::string out;  // without the test's own bytes
  std::string err;  // one_file: the lines that go into the shared output
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) { *os << c.label; }

const char kPort[] = "<port>";

const std::vector<SlowReaderCase>& slow_reader_cases() {
  static const std::vector<SlowReaderCase> cases = {
      {"RefusedObjectsOnSlowStderr", Slow::stderr_pipe, nullptr, {"127.0.0.1", kPort, "select", "web"},
       refused_objects_session, "download app\nexit\n", nullptr, 1, refused_objects_out(), refused_objects_err()},
      {"RefusedObjectsOnOneSlowFile", Slow::one_file, nullptr, {"127.0.0.1", kPort, "select", "web"},
       refused_objects_session, "download app\nexit\n", nullptr, 1, refused_objects_out(), refused_objects_err()},
      {"ListOnSlowStdout", Slow::stdout_pipe, nullptr, {"127.0.0.1", kPort, "list"},
       [] { return Script().expect_frame().send_frame(reply_names(many_names())); }, "", nullptr, 0,
       many_names_out(), ""},
      // The parser's report, before korrin's own code runs.
      {"UsageErrorOnSlowStderr", Slow::stderr_pipe, nullptr, {"10.0.0.1", "7000", "lst"}, nullptr, "", nullptr, 1,
       "",
       test_support::parse_report(kUsage, "invalid value for choice 'action'",
                                  " ./korrin 10.0.0.1 7000 lst",
                                  "                            ^")},
      // The SIGINT handler's lines.
      {"SigintInAnObjectOnSlowStderr", Slow::stderr_pipe, nullptr, {"127.0.0.1", kPort, "select", "web"},
       cut_object_session, "", sigint_in_the_cut_object, 1, kStart + kCutNotice,
       "Object 'cut.bin' not written: interrupted\n"},
      // A second SIGINT ends the wait for a reader that never comes.
      {"SecondSigintInAnObjectOnSlowStderr", Slow::stderr_pipe, nullptr, {"127.0.0.1", kPort, "select", "web"},
       cut_object_session, "", two_sigints_in_the_cut_object, -SIGINT, kStart + kCutNotice, ""},
      {"SecondSigintAfterDevFullOnSlowStderr", Slow::stderr_pipe, stdout_to_dev_full,
       {"127.0.0.1", kPort, "select", "web"}, shell_session, "", two_sigints_when_reading, -SIGINT, "", ""},
      {"SigintAfterDevFullOnSlowStderr", Slow::stderr_pipe, stdout_to_dev_full, {"127.0.0.1", kPort, "select", "web"},
       shell_session, "", sigint_when_reading, 1, "", stdout_failed("No space left on device")},
  };
  return cases;
}

class SlowReaderTest : public ::testing::TestWithParam<SlowReaderCase> {};

// Every byte arrives, in order, and the status is what it would be with a reader that keeps up;
// only a second SIGINT ends korrin before its line is out. Once the input is typed and the row's
// meanwhile done, the test reads nothing until korrin waits for a full pipe or has ended. Korrin
// meets the pipe full either way: nothing read the filler before, or what it writes after is far
// more than the pipe holds.
TEST_P(SlowReaderTest, EveryByteArrives) {
  const SlowReaderCase& c = GetParam();
  test_support::TempDir work;
  AppServer server;
  // Run as ./korrin, so that a report's echo does not depend on where the build lives.
  ASSERT_EQ(symlink(korrin_command(server, {})[0].c_str(), work.file("korrin").c_str()), 0);
  server.start(c.script != nullptr ? std::vector<Script>{c.script()} : std::vector<Script>{});
  std::vector<std::string> command = {"./korrin"};
  for (const std::string& argument : c.arguments) command.push_back(argument == kPort ? server.port_text() : argument);
  test_support::ProcessOptions options;
  options.cwd = work.path();
  options.in_child = [&c] {
    if (c.also != nullptr) c.also();
    if (c.slow == Slow::one_file) dup2(STDOUT_FILENO, STDERR_FILENO);
    if (!test_support::fill_one_page_pipe(c.slow == Slow::stderr_pipe ? STDERR_FILENO : STDOUT_FILENO, kUnreadByte)) {
      _exit(126);
    }
  };
  test_support::Subprocess korrin(command, options);
  // What it reads of kUnread meanwhile is gone before the pipe fills again: korrin's output in
  // these rows is far larger than the pipe.
  if (!c.input.empty()) korrin.write_stdin(c.input);
  std::string unread = kUnread;
  if (c.meanwhile != nullptr) unread += c.meanwhile(korrin);
  korrin.close_stdin();
  EXPECT_TRUE(wait_until_held_by_output(korrin.pid()));
  test_support::ProcessResult result = korrin.wait(120);
  server.finish();

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exited ? result.status : -result.status, c.status);
  std::string& slow = c.slow == Slow::stderr_pipe ? result.err : result.out;
  ASSERT_EQ(slow.compare(0, unread.size(), unread), 0) << slow.substr(0, 200);
  slow.erase(0, unread.size());
  if (c.slow == Slow::one_file) {
    EXPECT_EQ(result.err, "");
    // Standard error's lines come whole, in order, wherever standard output's buffer was
    // written between them.
    size_t at = 0;
    for (size_t line = 0, next; line < c.err.size(); line = next) {
      next = c.err.find('\n', line) + 1;
      const size_t found = result.out.find(c.err.substr(line, next - line), at);
      ASSERT_NE(found, std::string::npos) << "lost: " << c.err.substr(line, next - line);
      result.out.erase(found, next - line);
      at = found;
    }
    EXPECT_EQ(result.out, c.out);
  } else {
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Korrin, SlowReaderTest, ::testing::ValuesIn(slow_reader_cases()),
                         [](const ::testing::TestParamInfo<SlowReaderCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
