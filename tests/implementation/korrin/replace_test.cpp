// replace end to end: one scripted connection per step, the step lines, what each connection
// received and the exit status of every outcome.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"
#include "support/probes.h"

namespace korrin_test {
namespace {

using namespace wire;

// Status lines in magenta, printed only without --batch: the batch runs below leave them out of
// the expected output but keep the step and log lines.
const std::string kIdleLine = "\033[35mStack is idle.\033[0m\n";
const std::string kRunningLine = "\033[35mStack is running.\033[0m\n";
const std::string kStoppingLine = "\033[35mStack is stopping.\033[0m\n";
// Eleven bytes long, which is the size that every upload request below carries, as in "upload
// web::deploying 11".
const std::string kImage = "IMAGE-BYTES";

// The bold header that korrin prints as each step begins, with the name quoted, such as ">
// Stopping 'web'".
std::string step(const std::string& words, const std::string& name) {
  return "\033[1m> " + words + " '" + name + "'\033[0m\n";
}

// How korrin prints a text record made by log(): the cyan time of the Unix epoch, the INFO level,
// then the value.
std::string log_line(const std::string& value) {
  return "\033[36mThu Jan  1 00:00:00 1970 [INFO]\033[0m: " + value + "\n";
}

Bytes log(const std::string& value) { return log_record(Channel::text, kUnixEpochJulian, value); }

// Stopping a running stack: stop, then it reports stopping and idle.
Script stop_running() {
  // The first expected frame is the select request and the second is the stop command, which
  // frames_of shows as {"select web", "stop"}; the log record reaches the output as
  // log_line("stopping").
  return Script()
      .expect_frame()
      .send_frame(reply_upgrade())
      .send_frame(stack_status(StackState::running))
      .expect_frame()
      .send_frame(log("stopping"))
      .send_frame(stack_status(StackState::stopping))
      .send_frame(stack_status(StackState::idle));
}

// The stack is idle as soon as it is selected, so korrin sends no stop command and the connection
// holds only "select web".
Script stop_idle() {
  return Script().expect_frame().send_frame(reply_upgrade()).send_frame(stack_status(StackState::idle));
}

// After the upload request the script takes exactly kImage.size() raw bytes before it replies, so
// an image of another length would leave the script out of step with korrin.
Script upload() {
  return Script()
      .expect_frame()
      .expect_raw(kImage.size())
      .send_frame(reply_upgrade())
      .send_frame(stack_status(StackState::idle));
}

// One request and one reply. It serves for the two renames, with reply_empty for success and
// reply_failure for a refused rename or for a select of a missing stack.
Script answer(const Bytes& reply) { return Script().expect_frame().send_frame(reply); }

// Mirrors stop_running: the stack is idle when selected, korrin sends start, and the server
// answers with a log record and the running status.
Script restart() {
  return Script()
      .expect_frame()
      .send_frame(reply_upgrade())
      .send_frame(stack_status(StackState::idle))
      .expect_frame()
      .send_frame(log("starting"))
      .send_frame(stack_status(StackState::running));
}

// The frames of every connection, each as one readable line.
std::vector<std::vector<std::string>> frames_of(const Session& session) {
  std::vector<std::vector<std::string>> all;
  for (const Received& received : session.received) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < received.frames.size(); ++i) {
      lines.push_back(i == 0 ? describe_request(received.frames[i]) : describe_command(received.frames[i]));
    }
    all.push_back(lines);
  }
  return all;
}

class ReplaceTest : public ::testing::Test {
 protected:
  // batch puts --batch ahead of the subcommand. The image is always written to the same file in
  // this test's directory, so a second call overwrites it.
  Session run(std::vector<Script> scripts, const std::string& image, const std::string& stack = "web",
              bool batch = false) {
    test_support::write_file(dir_.file("image"), image);
    std::vector<std::string> arguments;
    if (batch) arguments.push_back("--batch");
    arguments.insert(arguments.end(), {"replace", stack, dir_.file("image")});
    // before_ and after_ bracket the whole run so that archive_name can check the time stamped
    // into the archive name; time() has one-second resolution, so the checks are inclusive.
    before_ = time(nullptr);
    Session session = run_session(std::move(scripts), arguments);
    after_ = time(nullptr);
    return session;
  }

  // The archive name that the rename request carried, checked to be stack::archived-<time>
  // with a time of this run.
  std::string archive_name(const std::string& rename_line, const std::string& stack) {
    const std::string prefix = "rename " + stack + " -> " + stack + "::archived-";
    EXPECT_EQ(rename_line.substr(0, prefix.size()), prefix);
    struct tm utc = {};
    // strptime must consume every remaining byte, so a stamp that is cut short or has text after
    // it fails here.
    const char* end = strptime(rename_line.c_str() + prefix.size(), "%Y-%m-%d-%H-%M-%S", &utc);
    EXPECT_TRUE(end != nullptr && *end == '\0') << rename_line;
    // timegm reads the parsed fields as UTC, matching the UTC time that the archive name carries.
    time_t stamp = timegm(&utc);
    EXPECT_GE(stamp, before_);
    EXPECT_LE(stamp, after_);
    // Returns the archive name alone. For "web" the prefix is 28 bytes; taking away 3 for the
    // stack and 11 for "::archived-" gives 14, the length of "rename web -> ", so the result
    // starts at "web::archived-".
    return rename_line.substr(prefix.size() - stack.size() - 11);
  }

  test_support::TempDir dir_;
  time_t before_ = 0;
  time_t after_ = 0;
};

TEST_F(ReplaceTest, RunningStackIsStoppedArchivedReplacedAndRestarted) {
  // Both modes must send the same frames; they differ only in the status lines on standard output.
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    Session session = run({stop_running(), upload(), answer(reply_empty()), answer(reply_empty()), restart()},
                          kImage, "web", batch);
    ASSERT_TRUE(session.process.exited);
    EXPECT_EQ(session.process.status, 0);
    EXPECT_EQ(session.process.err, "");
    ASSERT_EQ(session.received.size(), 5u);
    std::vector<std::vector<std::string>> frames = frames_of(session);
    // Checked before archive_name reads frames[2][0], so a missing archive rename stops the test
    // instead of indexing past the end.
    ASSERT_EQ(frames[2].size(), 1u);
    const std::string archived = archive_name(frames[2][0], "web");
    // The five connections in order: stop, upload to the temporary name, archive the old stack,
    // move the temporary stack into place, start.
    EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{{"select web", "stop"},
                                                            {"upload web::deploying 11"},
                                                            {"rename web -> " + archived},
                                                            {"rename web::deploying -> web"},
                                                            {"select web", "start"}}));
    EXPECT_EQ(session.received[1].raw, kImage);
    std::string expected = step("Stopping", "web") + (batch ? "" : kRunningLine) + log_line("stopping") +
                           (batch ? "" : kStoppingLine + kIdleLine) + step("Deploying to", "web::deploying") +
                           (batch ? "" : kIdleLine) + step("Archiving to", archived) + step("Finalizing", "web") +
                           step("Restarting", "web") + (batch ? "" : kIdleLine) + log_line("starting") +
                           (batch ? "" : kRunningLine);
    EXPECT_EQ(session.process.out, expected);
  }
}

// Only batch mode is run. With no stop there is no restart either, so there are four connections
// and no log lines.
TEST_F(ReplaceTest, IdleStackIsNeitherStoppedNorRestarted) {
  Session session = run({stop_idle(), upload(), answer(reply_empty()), answer(reply_empty())}, kImage, "web", true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 4u);
  std::vector<std::vector<std::string>> frames = frames_of(session);
  const std::string archived = archive_name(frames[2].at(0), "web");
  EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{{"select web"},
                                                          {"upload web::deploying 11"},
                                                          {"rename web -> " + archived},
                                                          {"rename web::deploying -> web"}}));
  EXPECT_EQ(session.process.out, step("Stopping", "web") + step("Deploying to", "web::deploying") +
                                     step("Archiving to", archived) + step("Finalizing", "web"));
}

// The failed select prints nothing on standard error and leaves status 0. With no old stack there
// is nothing to archive, so only one rename follows, and the new stack is still started.
TEST_F(ReplaceTest, MissingStackIsNotArchivedAndTheNewOneIsStarted) {
  Session session =
      run({answer(reply_failure("no such stack")), upload(), answer(reply_empty()), restart()}, kImage, "web", true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.err, "");
  EXPECT_EQ(frames_of(session), (std::vector<std::vector<std::string>>{{"select web"},
                                                                      {"upload web::deploying 11"},
                                                                      {"rename web::deploying -> web"},
                                                                      {"select web", "start"}}));
  EXPECT_EQ(session.process.out, step("Stopping", "web") + step("Deploying to", "web::deploying") +
                                     step("Finalizing", "web") + step("Restarting", "web") +
                                     log_line("starting"));
}

TEST_F(ReplaceTest, FailedDeploymentRestartsTheOldStackAndEndsWithStatusOne) {
  // With the empty image, the deployment connection is opened but receives neither frames nor raw
  // bytes, and the deployment fails. The stack was running before, so it is restarted, yet the
  // exit status is 1.
  Session session = run({stop_running(), Script(), restart()}, "", "web", true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.err, "Failed to deploy replacement stack, illegal value for natural number\n");
  ASSERT_EQ(session.received.size(), 3u);
  EXPECT_EQ(session.received[1].frames.size(), 0u);
  EXPECT_EQ(session.received[1].trailing, "");
  EXPECT_EQ(frames_of(session), (std::vector<std::vector<std::string>>{{"select web", "stop"}, {}, {"select web", "start"}}));
  EXPECT_EQ(session.process.out, step("Stopping", "web") + log_line("stopping") +
                                     step("Deploying to", "web::deploying") + step("Restarting", "web") +
                                     log_line("starting"));
}

// An image that cannot be held in memory fails the deployment, not the program: the old stack
// is restarted.
TEST_F(ReplaceTest, ImageBeyondTheMemoryAtHandFailsTheDeployment) {
  // Under AddressSanitizer the address limit cannot be applied, so the test is skipped with the
  // reason that address_limit_unsupported gives.
  if (!address_limit_unsupported().empty()) GTEST_SKIP() << address_limit_unsupported();
  const std::string image = dir_.file("huge.img");
  // The file is sparse, so it takes no disk room yet is larger than kAddressLimit lets korrin
  // hold.
  write_sparse_file(image, kBeyondAddressLimit);
  // run_session is called directly because run writes its own image file; kAddressLimit is passed
  // as shell limits that apply before korrin is exec'd.
  Session session =
      run_session({stop_running(), Script(), restart()}, {"--batch", "replace", "web", image}, {}, kAddressLimit);
  ASSERT_TRUE(session.process.exited) << "ended by signal " << session.process.status;
  EXPECT_EQ(session.process.status, 1);
  // The allocation failure is printed first, then the deployment failure naming the image path.
  EXPECT_EQ(session.process.err,
            "Out of memory!\nFailed to deploy replacement stack, Unable to upload '" + image + "': out of memory\n");
  EXPECT_EQ(frames_of(session), (std::vector<std::vector<std::string>>{{"select web", "stop"}, {}, {"select web", "start"}}));
  EXPECT_EQ(session.received[1].trailing, "");
  EXPECT_EQ(session.process.out, step("Stopping", "web") + log_line("stopping") +
                                     step("Deploying to", "web::deploying") + step("Restarting", "web") +
                                     log_line("starting"));
}

TEST_F(ReplaceTest, FailedDeploymentLeavesAnIdleStackAlone) {
  // A stack that was idle is not restarted, so the flow ends after the failed upload connection,
  // with two connections in all.
  Session session = run({stop_idle(), Script()}, "", "web", true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.err, "Failed to deploy replacement stack, illegal value for natural number\n");
  EXPECT_EQ(session.received.size(), 2u);
  EXPECT_EQ(session.process.out, step("Stopping", "web") + step("Deploying to", "web::deploying"));
}

TEST_F(ReplaceTest, RefusedArchiveRenameLetsTheRemainingStepsRun) {
  // A refused archive rename does not stop the flow: the temporary stack is still moved into place
  // and started, and the exit status is 1 with the refusal on standard error.
  Session session = run({stop_running(), upload(), answer(reply_failure("name taken")), answer(reply_empty()),
                         restart()},
                        kImage, "web", true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.err, "Session terminated by error, name taken\n");
  ASSERT_EQ(session.received.size(), 5u);
  std::vector<std::vector<std::string>> frames = frames_of(session);
  EXPECT_EQ(frames[3], std::vector<std::string>{"rename web::deploying -> web"});
  EXPECT_EQ(frames[4], (std::vector<std::string>{"select web", "start"}));
}

// The archive name is cut to 1023 bytes but stays distinct from the other two names.
TEST_F(ReplaceTest, ThousandByteNameStillWorks) {
  const std::string stack(1000, 'n');
  Session session = run({stop_idle(), upload(), answer(reply_empty()), answer(reply_empty())}, kImage, stack, true);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.err, "");
  std::vector<std::vector<std::string>> frames = frames_of(session);
  ASSERT_EQ(frames.size(), 4u);
  const std::string& rename_line = frames[2].at(0);
  const std::string prefix = "rename " + stack + " -> " + stack + "::archived-";
  EXPECT_EQ(rename_line.substr(0, prefix.size()), prefix);
  // Taking away the "rename <stack> -> " part, as archive_name does, leaves the archive name. It
  // must be exactly 1023 bytes: the 1000-byte stack plus 23 bytes of suffix.
  EXPECT_EQ(rename_line.size() - (prefix.size() - stack.size() - 11), 1023u);
  // The temporary name is 1011 bytes and fits whole, so the upload and the final rename use it
  // uncut.
  EXPECT_EQ(frames[1], std::vector<std::string>{"upload " + stack + "::deploying 11"});
  EXPECT_EQ(frames[3], std::vector<std::string>{"rename " + stack + "::deploying -> " + stack});
}

TEST_F(ReplaceTest, NameWhoseStepNamesWouldCollideIsRefusedBeforeConnecting) {
  // Lengths from the first refused one, 1021, up to well past the 1023-byte limit.
  for (size_t length : {1021u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(length);
    // No scripts are given: the length check runs before any connection, so the server accepts
    // none. This run is without --batch.
    Session session = run({}, kImage, std::string(length, 'n'));
    ASSERT_TRUE(session.process.exited);
    EXPECT_EQ(session.process.status, 1);
    EXPECT_EQ(session.process.out, "");
    EXPECT_EQ(session.process.err, "\033[31mStack name too long for replace: " + std::to_string(length) +
                                       " bytes, at most 1020 keep its temporary and archive names distinct\033[0m\n");
    EXPECT_EQ(session.received.size(), 0u);
  }
}

// A connection that cannot be opened ends the whole flow at once; no later step runs.
TEST_F(ReplaceTest, RefusedConnectionEndsTheFlowAtOnce) {
  test_support::write_file(dir_.file("image"), kImage);
  // A port that refuses connections, so the connection of the first step fails at once.
  test_support::RefusingPort refusing;
  test_support::ProcessResult result =
      test_support::run_process({KORRIN_PATH, "127.0.0.1", refusing.text(), "replace", "web", dir_.file("image")});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  // Only the first step header is printed before the connection fails; no later step begins.
  EXPECT_EQ(result.out, step("Stopping", "web"));
  EXPECT_EQ(result.err, "\033[31mUnable to connect to the application server: Connection refused\033[0m\n");
}

// Nothing of replace listens, so SIGINT ends it at once with status 0, whatever step runs; a
// failed deployment before it does not change that.
TEST_F(ReplaceTest, InterruptEndsTheFlowWithStatusZero) {
  // The stack's status never comes: the last connection waits for it.
  const Script silent = Script().expect_frame().send_frame(reply_upgrade());
  struct Case {
    const char* label;
    std::vector<Script> scripts;
    std::string image;
    std::string out;
    std::string err;
  };
  // Both cases run without --batch, so the second case expects the status lines of the stop
  // connection in its output.
  const Case cases[] = {
      {"while stopping", {silent}, kImage, step("Stopping", "web"), ""},
      {"while restarting after a failed deployment",
       {stop_running(), Script(), silent},
       "",
       step("Stopping", "web") + kRunningLine + log_line("stopping") + kStoppingLine + kIdleLine +
           step("Deploying to", "web::deploying") + step("Restarting", "web"),
       "Failed to deploy replacement stack, illegal value for natural number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::write_file(dir_.file("image"), c.image);
    AppServer server;
    server.start(c.scripts);
    test_support::Subprocess korrin(korrin_command(server, {"replace", "web", dir_.file("image")}));
    // c.scripts.size() - 1 is the index of the silent script, which is last in each case. SIGINT
    // is sent only once this wait succeeds, while korrin waits for a status that never comes.
    ASSERT_TRUE(server.wait_for_frames(c.scripts.size() - 1, 1));
    korrin.send_signal(SIGINT);
    test_support::ProcessResult result = korrin.wait();
    std::vector<Received> received = server.finish();
    ASSERT_TRUE(result.exited);
    // Status 0 even in the second case, where the failed deployment alone would end with status 1.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // Every scripted connection was opened, the silent one included, and none beyond.
    EXPECT_EQ(received.size(), c.scripts.size());
  }
}

}  // namespace
}  // namespace korrin_test
