// Upgraded connections end to end: what korrin prints for the objects the server sends, under
// both output modes, and how the connection ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

// Time text for a log time of kUnixEpochJulian, the Unix epoch; the day of the month is padded
// with a space to two characters, as in the asctime layout.
const std::string kEpoch = "Thu Jan  1 00:00:00 1970";
const std::string kRunningLine = "\033[35mStack is running.\033[0m\n";
// The shell's prompt before any rename named the stack. Its standard input is empty, so it
// prompts once after the first status and the session ends.
const std::string kPrompt = "\033[1;32m\033[31m$\033[0m ";

// Standard error text of a session that ends on an error; the reasons seen here are "stack
// shutdown" and "end-of-stream", and such a session exits with status 1.
std::string terminated(const std::string& reason) { return "Session terminated by error, " + reason + "\n"; }

// Line of a text-channel record: time and [INFO] tag in cyan, attributes reset, then the value as
// sent, so info_line(kEpoch, "booting") ends in "[INFO]\033[0m: booting\n".
std::string info_line(const std::string& time, const std::string& value) {
  return "\033[36m" + time + " [INFO]\033[0m: " + value + "\n";
}

// select web, answered by an upgrade and then these objects; the server then stays open until
// korrin closes.
Session select_session(const std::vector<Bytes>& objects, const std::vector<std::string>& options = {}) {
  // The script waits for the client's one request frame before it answers with the upgrade, so
  // every object below reaches an upgraded connection, in the order given.
  Script script = Script().expect_frame().send_frame(reply_upgrade());
  for (const Bytes& object : objects) script.send_frame(object);
  // Options go ahead of the command words, so a flag such as --batch comes before select.
  std::vector<std::string> arguments = options;
  arguments.push_back("select");
  arguments.push_back("web");
  return run_session({script}, arguments);
}

// Shared ending of a session that ran without failure: status 0, nothing on standard error, and
// one connection that carried the select request alone, since standard input is empty and no
// command is typed, closed by korrin.
void expect_clean_end(const Session& session) {
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(session.received[0].frames.size(), 1u);  // the request alone
  EXPECT_EQ(session.received[0].trailing, "");
  EXPECT_TRUE(session.received[0].client_closed);
}

// Fields in order: type, name, state, runtime, version; a linked runtime prints its version, here
// 1.2.3.
const Job kDb = {JobType::system, "db", JobState::running, JobRuntime::linked, "1.2.3"};

// The rename prints nothing but puts web into the prompt; the job line and log record before the
// first stack status print at once, the prompt follows the status line, and the error record after
// it lands behind the prompt, its time 61 seconds on shown as 00:01:01.
TEST(KorrinSession, ObjectsBeforeAndAfterTheFirstStatusArePrintedInOrder) {
  Session session = select_session({
      rename("web"),
      job_status(kDb),
      log_record(Channel::text, kUnixEpochJulian, "booting"),
      stack_status(StackState::running),
      log_record(Channel::error, kUnixEpochJulian + 61, "late"),
  });
  expect_clean_end(session);
  EXPECT_EQ(session.process.out,
            "State-change>\033[1m system 'db'                      state:running  version:1.2.3\033[0m\n" +
                info_line(kEpoch, "booting") + kRunningLine + "\033[1;32mweb\033[31m$\033[0m " +
                "\033[31mThu Jan  1 00:01:01 1970 [ERRO]\033[0m: late\n");
}

// In batch mode the rename, listing, job status, object announcement and stack status print
// nothing and no prompt appears, yet the ten raw bytes after the object header are still taken as
// its data, so the record after them decodes.
TEST(KorrinSession, BatchModeShowsLogRecordsOnly) {
  Script script = Script()
                      .expect_frame()
                      .send_frame(reply_upgrade())
                      .send_frame(rename("web"))
                      .send_frame(listing({"db"}))
                      .send_frame(job_status(kDb))
                      .send_frame(log_record(Channel::text, kUnixEpochJulian, "first"))
                      .send_frame(object("dump", 10))
                      .send_raw("0123456789")
                      .send_frame(stack_status(StackState::running))
                      .send_frame(log_record(Channel::system, kUnixEpochJulian, "second"));
  Session batch = run_session({script}, {"--batch", "select", "web"});
  expect_clean_end(batch);
  EXPECT_EQ(batch.process.out,
            info_line(kEpoch, "first") + "\033[31m\033[1m" + kEpoch + " [SYST]\033[0m: second\n");
}

// ---- Job lines ----

struct JobCase {
  // Becomes the test's name through the generator at INSTANTIATE_TEST_SUITE_P, so each label must
  // be unique and made of letters, digits and underscores.
  const char* label;
  Job job;
  std::string line;
};

// Lets googletest name a failing case by its label instead of dumping its bytes.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.label; }

class JobLineTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobLineTest, PrintsTheTypePaddedThenStateAndVersion) {
  const JobCase& c = GetParam();
  // A stack status must follow: the first status is what brings the prompt, and with no rename
  // that prompt names no stack.
  Session session = select_session({job_status(c.job), stack_status(StackState::running)});
  expect_clean_end(session);
  EXPECT_EQ(session.process.out, c.line + kRunningLine + kPrompt);
}

const JobCase kJobCases[] = {
    {"StoppedProxyWithoutRuntime",
     {JobType::proxy, "web", JobState::stopped, JobRuntime::none, ""},
     "State-change>\033[1m proxy 'web'                      state:stopped  version:<none>\033[0m\n"},
    {"StartingSchedulerWithBuiltinRuntime",
     {JobType::scheduler, "", JobState::starting, JobRuntime::builtin, ""},
     "State-change>\033[1m scheduler                        state:starting version:<builtin>\033[0m\n"},
    {"OutdatedLinkedRuntimeShowsItsVersionOnly",
     {JobType::system, "db", JobState::running, JobRuntime::linked, "2.0", true},
     "State-change>\033[1m system 'db'                      state:running  version:2.0\033[0m\n"},
    {"LongTypeTextIsNotCut",
     {JobType::system, "a-system-name-longer-than-the-column", JobState::running, JobRuntime::none, ""},
     "State-change>\033[1m system 'a-system-name-longer-than-the-column' state:running  version:<none>\033[0m\n"},
    {"ServerTextsAreNeverFormats",
     {JobType::proxy, "%s%n", JobState::stopped, JobRuntime::linked, "%x%n"},
     "State-change>\033[1m proxy '%s%n'                     state:stopped  version:%x%n\033[0m\n"},
};

INSTANTIATE_TEST_SUITE_P(Korrin, JobLineTest, ::testing::ValuesIn(kJobCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return info.param.label; });

// ---- Log records ----

struct LogCase {
  const char* label;
  Channel channel;
  // Seconds on the scale of kUnixEpochJulian, so kUnixEpochJulian itself prints as kEpoch.
  int64_t time;
  std::string value;
  std::string line;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.label; }

class LogLineTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogLineTest, PrintsTimeChannelAndValue) {
  const LogCase& c = GetParam();
  Session session = select_session({log_record(c.channel, c.time, c.value), stack_status(StackState::running)});
  expect_clean_end(session);
  EXPECT_EQ(session.process.out, c.line + kRunningLine + kPrompt);
}

// 2024-03-05 07:08:09 UTC.
constexpr int64_t kMarch2024 = kUnixEpochJulian + 1709622489;

// Error records are red with [ERRO]. Time 0 prints with a negative year, the two extremes of
// int64_t print <time out of range> in place of a time, and values that look like printf formats
// print as they stand.
const LogCase kLogCases[] = {
    {"ErrorChannel", Channel::error, kUnixEpochJulian, "disk full",
     "\033[31m" + kEpoch + " [ERRO]\033[0m: disk full\n"},
    {"SystemChannel", Channel::system, kUnixEpochJulian, "restarted",
     "\033[31m\033[1m" + kEpoch + " [SYST]\033[0m: restarted\n"},
    {"TextChannel", Channel::text, kMarch2024, "hello", info_line("Tue Mar  5 07:08:09 2024", "hello")},
    {"JulianDayZero", Channel::text, 0, "day 0", info_line("Mon Nov 24 12:00:00 -4713", "day 0")},
    {"LowestTimeDoesNotOverflow", Channel::text, INT64_MIN, "low", info_line("<time out of range>", "low")},
    {"HighestTimeIsOutOfRange", Channel::text, INT64_MAX, "high", info_line("<time out of range>", "high")},
    {"ValueIsNeverAFormat", Channel::text, kUnixEpochJulian, "%s%n%d", info_line(kEpoch, "%s%n%d")},
    {"EmptyValue", Channel::text, kUnixEpochJulian, "", info_line(kEpoch, "")},
};

INSTANTIATE_TEST_SUITE_P(Korrin, LogLineTest, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.label; });

// ---- Stack states, listings, objects ----

struct StackCase {
  const char* label;
  StackState state;
  std::string line;
  std::string err;
  int status;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.label; }

class StackStateTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackStateTest, PrintsTheStateAndEndsOnShutdown) {
  const StackCase& c = GetParam();
  Session session = select_session({stack_status(c.state)});
  // No expect_clean_end here: a shutdown exits with status 1 and writes to standard error, so each
  // case checks its own err and status.
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, c.status);
  // A shutdown ends the session before the shell's first turn.
  EXPECT_EQ(session.process.out, c.line + (c.status == 0 ? kPrompt : ""));
  EXPECT_EQ(session.process.err, c.err);
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(session.received[0].trailing, "");
}

const StackCase kStackCases[] = {
    {"Idle", StackState::idle, "\033[35mStack is idle.\033[0m\n", "", 0},
    {"Running", StackState::running, kRunningLine, "", 0},
    {"Stopping", StackState::stopping, "\033[35mStack is stopping.\033[0m\n", "", 0},
    {"ShutdownEndsTheSession", StackState::shutdown, "\033[35mStack is shutting down.\033[0m\n",
     terminated("stack shutdown"), 1},
};

INSTANTIATE_TEST_SUITE_P(Korrin, StackStateTest, ::testing::ValuesIn(kStackCases),
                         [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.label; });

// Once the first status has brought the prompt, a later shutdown line prints after that prompt and
// the exit still carries status 1.
TEST(KorrinSession, ShutdownAfterTheFirstStatusEndsTheSession) {
  Session session = select_session({stack_status(StackState::running), stack_status(StackState::shutdown)});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, kRunningLine + kPrompt + "\033[35mStack is shutting down.\033[0m\n");
  EXPECT_EQ(session.process.err, terminated("stack shutdown"));
}

TEST(KorrinSession, ListingShowsSystemsSortedAndNothingWhenEmpty) {
  // Systems print sorted, api, db, web, whatever order they arrive in, and the empty listing adds
  // no line.
  Session session = select_session({listing({"web", "db", "api"}), listing({}), stack_status(StackState::idle)});
  expect_clean_end(session);
  EXPECT_EQ(session.process.out,
            "> system 'api'\n> system 'db'\n> system 'web'\n\033[35mStack is idle.\033[0m\n" + kPrompt);
}

// Objects nobody asked for are announced, their bytes read and dropped, and the stream stays in
// step: the messages after them still decode. The bytes arrive in small pieces.
TEST(KorrinSession, UnrequestedObjectBytesAreDroppedAndTheStreamStaysInStep) {
  // With 700 as the piece size, these 2500 bytes arrive as 700, 700, 700 and 400, so the declared
  // size is met only across several reads.
  const Bytes data(2500, 'x');
  Script script = Script()
                      .expect_frame()
                      .send_frame(reply_upgrade())
                      .send_frame(object("early.bin", 3))
                      .send_raw("abc")
                      .send_frame(stack_status(StackState::running))
                      .send_frame(object("dump.bin", data.size()))
                      .send_raw(data, 700)
                      .send_frame(log_record(Channel::text, kUnixEpochJulian, "after"));
  Session session = run_session({script}, {"select", "web"});
  expect_clean_end(session);
  // An object is announced as <object(name)[size]>; the first comes before the first status, so
  // its line precedes the status line and prompt.
  EXPECT_EQ(session.process.out, "<object(early.bin)[3]>\n" + kRunningLine + kPrompt + "<object(dump.bin)[2500]>\n" +
                                     info_line(kEpoch, "after"));
}

TEST(KorrinSession, EndOfObjectsOutsideADownloadPrintsNothing) {
  Session session = select_session({end_of_objects(), stack_status(StackState::idle), end_of_objects()});
  expect_clean_end(session);
  EXPECT_EQ(session.process.out, "\033[35mStack is idle.\033[0m\n" + kPrompt);
}

TEST(KorrinSession, ServerClosingAfterTheStatusEndsTheSessionWithAnError) {
  // The server closes after the first status instead of staying open, so the prompt still prints
  // and korrin then ends with status 1 naming end-of-stream.
  Script script = Script()
                      .expect_frame()
                      .send_frame(reply_upgrade())
                      .send_frame(stack_status(StackState::idle))
                      .close();
  Session session = run_session({script}, {"select", "web"});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, "\033[35mStack is idle.\033[0m\n" + kPrompt);
  EXPECT_EQ(session.process.err, terminated("end-of-stream"));
}

}  // namespace
}  // namespace korrin_test
