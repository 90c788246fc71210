// download end to end: files written below the working directory, the overwrite question, and
// names from the server that must not write anywhere else; the stream stays in step throughout.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

const std::string kPrompt = "\033[1;32mweb\033[31m$\033[0m ";
const std::string kIdleLine = "\033[35mStack is idle.\033[0m\n";
const std::string kQuestion = "Object already exists, override? [y/N] ";
const std::string kEpoch = "Thu Jan  1 00:00:00 1970";

std::string info_line(const std::string& value) { return "\033[36m" + kEpoch + " [INFO]\033[0m: " + value + "\n"; }
std::string notice(const std::string& name, size_t size) {
  return "<object(" + name + ")[" + std::to_string(size) + "]>\n";
}
std::string refused(const std::string& name, const std::string& reason) {
  return "Object '" + name + "' not written: " + reason + "\n";
}

struct Object {
  std::string name;
  Bytes data;
  size_t piece = 0;  // bytes per send, 0: all at once
};

// select web, idle, then the download command.
Script until_download() { return select_idle_web().expect_frame(); }

// The objects after the download command, then end_of_objects.
Script download_script(const std::vector<Object>& objects) {
  Script script = until_download();
  for (const Object& object : objects) {
    script.send_frame(wire::object(object.name, object.data.size())).send_raw(object.data, object.piece);
  }
  return script.send_frame(end_of_objects());
}

Session run_download(const std::vector<Object>& objects, const std::string& input, const std::string& cwd) {
  test_support::ProcessOptions options;
  options.stdin_data = input;
  options.cwd = cwd;
  return run_session({download_script(objects)}, {"select", "web"}, options);
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

TEST(KorrinDownload, WritesBelowTheWorkingDirectoryAndAsksBeforeOverwriting) {
  test_support::TempDir work;
  test_support::write_file(work.file("kept.txt"), "old kept");
  test_support::write_file(work.file("over.txt"), "old over");
  test_support::write_file(work.file("blank.txt"), "old blank");
  const Bytes big(2500, 'b');
  const std::vector<Object> objects = {
      {"logs/2024/app.log", "log data"},
      {"kept.txt", "new kept"},
      {"over.txt", "new over"},
      {"blank.txt", "new blank"},  // the answer starts with a blank before its y
      {"big.bin", big, 7},
      {"./logs//2024/second.log", "second"},
  };
  Session session = run_download(objects, "download app\nn\nYes please\n y\nexit\n", work.path());
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.err, "");
  EXPECT_EQ(session.process.out, kIdleLine + kPrompt + notice("logs/2024/app.log", 8) + notice("kept.txt", 8) +
                                     kQuestion + notice("over.txt", 8) + kQuestion + notice("blank.txt", 9) +
                                     kQuestion + notice("big.bin", 2500) + notice("./logs//2024/second.log", 6) +
                                     kPrompt);
  EXPECT_EQ(test_support::read_file(work.file("logs/2024/app.log")), "log data");
  EXPECT_EQ(test_support::read_file(work.file("logs/2024/second.log")), "second");
  EXPECT_EQ(test_support::read_file(work.file("kept.txt")), "old kept");
  EXPECT_EQ(test_support::read_file(work.file("over.txt")), "new over");
  EXPECT_EQ(test_support::read_file(work.file("blank.txt")), "old blank");
  EXPECT_EQ(test_support::read_file(work.file("big.bin")), big);
  ASSERT_EQ(session.received.size(), 1u);
  ASSERT_EQ(session.received[0].frames.size(), 2u);
  EXPECT_EQ(describe_command(session.received[0].frames[1]), "instance_download app");
}

// A working directory with one of each thing a name must not lead through or onto, and a
// directory outside it that the links point into.
class RefusalTree {
 public:
  RefusalTree() : work_(root_.file("work")) {
    EXPECT_EQ(mkdir(work_.c_str(), 0777), 0);
    test_support::write_file(outside_.file("target.txt"), "outside");
    EXPECT_EQ(symlink(outside_.path().c_str(), (work_ + "/out").c_str()), 0);
    EXPECT_EQ(symlink(outside_.file("target.txt").c_str(), (work_ + "/link.txt").c_str()), 0);
    EXPECT_EQ(mkfifo((work_ + "/fifo").c_str(), 0666), 0);
    EXPECT_EQ(mkdir((work_ + "/dir").c_str(), 0777), 0);
    test_support::write_file(work_ + "/file", "plain");
  }
  const std::string& work() const { return work_; }
  std::string outside(const std::string& name) const { return outside_.file(name); }
  std::string above(const std::string& name) const { return root_.file(name); }

  // Nothing written outside the working directory, nothing there changed.
  void expect_untouched() const {
    EXPECT_FALSE(exists(outside("absolute.txt")));
    EXPECT_FALSE(exists(above("up.txt")));
    EXPECT_FALSE(exists(work_ + "/a"));
    EXPECT_FALSE(exists(work_ + "/b"));
    EXPECT_FALSE(exists(outside("escaped.txt")));
    EXPECT_EQ(test_support::read_file(outside("target.txt")), "outside");
    struct stat info;
    ASSERT_EQ(lstat((work_ + "/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(test_support::read_file(work_ + "/file"), "plain");
  }

 private:
  test_support::TempDir outside_;
  test_support::TempDir root_;
  std::string work_;
};

struct RefusalCase {
  const char* label;
  Object object;
  std::string reason;
};

// The names are relative to the working directory; "@" stands for the outside directory.
const RefusalCase kRefusals[] = {
    {"AbsoluteName", {"@/absolute.txt", "abs"}, "absolute name"},
    {"DotDotFirst", {"../up.txt", "up"}, "'..' component"},
    {"DotDotInside", {"a/../b", "ab"}, "'..' component"},
    {"EmptyName", {"", "empty"}, "empty name"},
    {"ThroughALink", {"out/escaped.txt", "escaped"}, "'out' is a symbolic link"},
    {"ALink", {"link.txt", "through a link"}, "it is a symbolic link"},
    {"AFifo", {"fifo", std::string(3000, 'f'), 100}, "it is not a regular file"},
    {"ADirectory", {"dir", "into a directory"}, "it is not a regular file"},
    {"TrailingSlash", {"dir/", "trailing slash"}, "names a directory"},
    {"BelowAFile", {"file/inner", "below a file"}, "'file' is not a directory"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

Object placed(const RefusalTree& tree, Object object) {
  if (object.name.rfind("@/", 0) == 0) object.name = tree.outside(object.name.substr(2));
  return object;
}

// Runs a download of objects, then a log record and a good object, in the tree's working
// directory. The log record and the good object show the stream still in step.
Session run_then_good(const RefusalTree& tree, const std::vector<Object>& objects, const std::string& answers,
                      std::string* expected_out, const std::string& limits = "") {
  Script script = until_download();
  *expected_out = kIdleLine + kPrompt;
  for (const Object& object : objects) {
    script.send_frame(wire::object(object.name, object.data.size())).send_raw(object.data, object.piece);
    *expected_out += notice(object.name, object.data.size());
  }
  script.send_frame(log_record(Channel::text, kUnixEpochJulian, "in step"))
      .send_frame(wire::object("fine.txt", 4))
      .send_raw("fine")
      .send_frame(end_of_objects());
  *expected_out += info_line("in step") + notice("fine.txt", 4) + kPrompt;

  test_support::ProcessOptions options;
  options.stdin_data = "download app\n" + answers + "exit\n";
  options.cwd = tree.work();
  return run_session({script}, {"select", "web"}, options, limits);
}

// Every refused object is named on standard error and its bytes drained; the session goes on and
// writes the rest, but the run fails so that a script sees that files are missing.
TEST(KorrinDownload, NamesThatLeadElsewhereAreRefusedDrainedAndFailTheRun) {
  RefusalTree tree;
  std::vector<Object> objects;
  std::string expected_err;
  for (const RefusalCase& refusal : kRefusals) {
    objects.push_back(placed(tree, refusal.object));
    expected_err += refused(objects.back().name, refusal.reason);
  }
  std::string expected_out;
  Session session = run_then_good(tree, objects, "", &expected_out);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, expected_err);
  tree.expect_untouched();
  EXPECT_EQ(test_support::read_file(tree.work() + "/fine.txt"), "fine");
}

class RefusalStatusTest : public ::testing::TestWithParam<RefusalCase> {};

// Each kind of refusal alone fails the run.
TEST_P(RefusalStatusTest, OneRefusedObjectFailsTheRun) {
  RefusalTree tree;
  const Object object = placed(tree, GetParam().object);
  std::string expected_out;
  Session session = run_then_good(tree, {object}, "", &expected_out);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, refused(object.name, GetParam().reason));
  EXPECT_EQ(test_support::read_file(tree.work() + "/fine.txt"), "fine");
}

INSTANTIATE_TEST_SUITE_P(KorrinDownload, RefusalStatusTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return info.param.label;
                         });

// Keeping an existing file is the user's choice, not a failure.
TEST(KorrinDownload, DeclinedOverwriteAloneLeavesTheStatusZero) {
  RefusalTree tree;
  test_support::write_file(tree.work() + "/kept.txt", "old");
  std::string expected_out;
  Session session = run_then_good(tree, {{"kept.txt", "new"}}, "n\n", &expected_out);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  expected_out.insert(expected_out.find(notice("kept.txt", 3)) + notice("kept.txt", 3).size(), kQuestion);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, "");
  EXPECT_EQ(test_support::read_file(tree.work() + "/kept.txt"), "old");
  EXPECT_EQ(test_support::read_file(tree.work() + "/fine.txt"), "fine");
}

// Where SIGINT reaches the shell once a download is done or under way.
enum class Interrupted { at_the_prompt, at_the_question, while_listening };

struct InterruptCase {
  const char* label;
  bool refused;  // the download refused an object before the interrupt
  Interrupted where;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

class InterruptAfterDownloadTest : public ::testing::TestWithParam<InterruptCase> {};

// SIGINT that ends the shell ends it with the session's status so far: a refused object is not
// lost to it. While listening it still only returns to the prompt, failure or not.
TEST_P(InterruptAfterDownloadTest, EndsWithTheStatusSoFar) {
  const InterruptCase& c = GetParam();
  test_support::TempDir work;
  std::vector<Object> objects = {c.refused ? Object{"../up.txt", "up"} : Object{"fine.txt", "fine"}};
  std::string expected_out = kIdleLine + kPrompt + notice(objects[0].name, objects[0].data.size());
  if (c.where == Interrupted::at_the_question) {
    test_support::write_file(work.file("kept.txt"), "old");
    objects.push_back({"kept.txt", "new"});
    expected_out += notice("kept.txt", 3) + kQuestion;
  } else {
    expected_out += kPrompt;
  }
  AppServer server;
  server.start({download_script(objects)});
  test_support::ProcessOptions options;
  options.cwd = work.path();
  test_support::Subprocess korrin(korrin_command(server, {"select", "web"}), options);
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt));
  korrin.write_stdin("download app\n");
  ASSERT_TRUE(korrin.wait_for_stdout(expected_out));
  if (c.where == Interrupted::while_listening) {
    korrin.write_stdin("listen\n");
    ASSERT_TRUE(wait_until_polling(korrin.pid()));
    korrin.send_signal(SIGINT);
    expected_out += kPrompt;
    ASSERT_TRUE(korrin.wait_for_stdout(expected_out));
  }
  korrin.send_signal(SIGINT);
  test_support::ProcessResult result = korrin.wait();
  server.finish();
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, c.refused ? 1 : 0);
  EXPECT_EQ(result.out, expected_out);
  EXPECT_EQ(result.err, c.refused ? refused("../up.txt", "'..' component") : "");
  if (c.where == Interrupted::at_the_question) {
    EXPECT_EQ(test_support::read_file(work.file("kept.txt")), "old");
  }
}

const InterruptCase kInterrupts[] = {
    {"RefusedThenAtThePrompt", true, Interrupted::at_the_prompt},
    {"RefusedThenAtTheQuestion", true, Interrupted::at_the_question},
    {"RefusedThenWhileListening", true, Interrupted::while_listening},
    {"WrittenThenAtThePrompt", false, Interrupted::at_the_prompt},
    {"WrittenThenAtTheQuestion", false, Interrupted::at_the_question},
    {"WrittenThenWhileListening", false, Interrupted::while_listening},
};

INSTANTIATE_TEST_SUITE_P(KorrinDownload, InterruptAfterDownloadTest, ::testing::ValuesIn(kInterrupts),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.label; });

// Where korrin is held when SIGINT comes, in the life of the second object of a download. The
// first object is always written whole before it.
enum class Hold {
  at_its_notice,     // its notice waits on a full standard output: its file is not open yet
  in_its_bytes,      // receiving its bytes, which go to its file or are drained
  after_the_first,   // the first file has just been closed whole; nothing more is announced
};

enum class Left { absent, old, cut_short };

struct ObjectInterruptCase {
  const char* label;
  Hold hold;
  const char* old_content;  // the second object's file before the download, null: none
  const char* answer;       // to its overwrite question
  int status;
  bool named;               // its "not written: interrupted" line on standard error
  Left left;                // its file afterwards
};

void PrintTo(const ObjectInterruptCase& c, std::ostream* os) { *os << c.label; }

class InterruptDuringAnObjectTest : public ::testing::TestWithParam<ObjectInterruptCase> {};

// From its notice until its file is closed whole an announced object fails the run when SIGINT
// comes: it is named on standard error and the status is 1 whatever the session's status was.
// Its notice, on a pipe, is not lost. An object whose bytes are only drained leaves no file half
// written, and a file closed whole no longer counts: SIGINT there ends the shell as anywhere
// else, and no line names the first object in any row.
TEST_P(InterruptDuringAnObjectTest, FailsTheRunOnlyForAnObjectNotYetWritten) {
  const ObjectInterruptCase& c = GetParam();
  test_support::TempDir work;
  // Held at the second notice through the first object's question: standard output is filled
  // while korrin waits for the answer.
  const bool first_exists = c.hold == Hold::at_its_notice;
  if (first_exists) test_support::write_file(work.file("first.txt"), "old first");
  if (c.old_content != nullptr) {
    ASSERT_EQ(mkdir(work.file("dir").c_str(), 0777), 0);
    test_support::write_file(work.file("dir/big.bin"), c.old_content);
  }
  const Bytes data(4096, 'd');
  const Bytes sent = data.substr(0, 1000);
  Script script = until_download().send_frame(wire::object("first.txt", 5)).send_raw("first");
  if (c.hold != Hold::after_the_first) script.send_frame(wire::object("dir/big.bin", data.size())).send_raw(sent);
  AppServer server;
  server.start({script});
  test_support::ProcessOptions options;
  options.cwd = work.path();
  test_support::Subprocess korrin(korrin_command(server, {"select", "web"}), options);
  ASSERT_TRUE(korrin.wait_for_stdout(kIdleLine + kPrompt));
  korrin.write_stdin("download app\n");
  std::string expected_out = kIdleLine + kPrompt + notice("first.txt", 5);
  std::string filler;
  if (first_exists) {
    expected_out += kQuestion;
    ASSERT_TRUE(korrin.wait_for_stdout(expected_out));
    filler = fill_stdout_pipe(korrin.pid());
    write_stdin_only(korrin.pid(), "y\n");
  }
  ASSERT_TRUE(wait_until_file_holds(work.file("first.txt"), "first"));
  switch (c.hold) {
    case Hold::at_its_notice:
      ASSERT_TRUE(wait_until_writing_stdout(korrin.pid()));
      break;
    case Hold::in_its_bytes:
      expected_out += notice("dir/big.bin", data.size());
      if (c.old_content != nullptr) {
        expected_out += kQuestion;
        ASSERT_TRUE(korrin.wait_for_stdout(expected_out));
        korrin.write_stdin(c.answer);
      }
      ASSERT_TRUE(korrin.wait_for_stdout(expected_out));
      ASSERT_TRUE(wait_until_receiving(korrin.pid()));
      break;
    case Hold::after_the_first:
      break;
  }
  korrin.send_signal(SIGINT);
  test_support::ProcessResult result = korrin.wait();
  server.finish();
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  EXPECT_EQ(result.status, c.status);
  std::string out = result.out;
  if (!filler.empty()) {
    // Compared apart, so that a failure stays readable.
    EXPECT_TRUE(out.compare(expected_out.size(), filler.size(), filler) == 0);
    out.erase(expected_out.size(), filler.size());
    // The test drains the pipe while korrin ends: the held notice may get out before the signal
    // is handled.
    if (out == expected_out + notice("dir/big.bin", data.size())) out = expected_out;
  }
  EXPECT_EQ(out, expected_out);
  EXPECT_EQ(result.err, c.named ? refused("dir/big.bin", "interrupted") : "");
  EXPECT_EQ(test_support::read_file(work.file("first.txt")), "first");
  switch (c.left) {
    case Left::absent:
      // Not even its directory: korrin never got as far as looking for the file.
      EXPECT_FALSE(exists(work.file("dir")));
      break;
    case Left::old:
      EXPECT_EQ(test_support::read_file(work.file("dir/big.bin")), c.old_content);
      break;
    case Left::cut_short: {
      // What had reached the file stays, as after any write that failed.
      const std::string left = test_support::read_file(work.file("dir/big.bin"));
      EXPECT_EQ(left, sent.substr(0, left.size()));
      break;
    }
  }
}

const ObjectInterruptCase kObjectInterrupts[] = {
    {"AtItsNotice", Hold::at_its_notice, nullptr, "", 1, true, Left::absent},
    {"InItsBytesToANewFile", Hold::in_its_bytes, nullptr, "", 1, true, Left::cut_short},
    {"InItsBytesOverAnsweredYes", Hold::in_its_bytes, "old content", "y\n", 1, true, Left::cut_short},
    {"InItsBytesDrainedAfterNo", Hold::in_its_bytes, "old content", "n\n", 0, false, Left::old},
    {"AfterTheFirstIsClosedWhole", Hold::after_the_first, nullptr, "", 0, false, Left::absent},
};

INSTANTIATE_TEST_SUITE_P(KorrinDownload, InterruptDuringAnObjectTest, ::testing::ValuesIn(kObjectInterrupts),
                         [](const ::testing::TestParamInfo<ObjectInterruptCase>& info) { return info.param.label; });

// A program running from the file at path for as long as the object lives: the file system
// refuses to open that file for writing (ETXTBSY), even to root.
class BusyProgram {
 public:
  explicit BusyProgram(const std::string& path) {
    test_support::write_file(path, test_support::read_file("/bin/sleep"));
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    program_ = std::make_unique<test_support::Subprocess>(std::vector<std::string>{path, "600"});
    // Busy only once the child runs the file, not while it is still the test's copy.
    const std::string exe = "/proc/" + std::to_string(program_->pid()) + "/exe";
    std::error_code ignored;
    bool running = false;
    for (int i = 0; i < 3000 && !running; ++i) {
      running = std::filesystem::equivalent(exe, path, ignored);
      if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(running);
  }

 private:
  std::unique_ptr<test_support::Subprocess> program_;
};

struct FileSystemCase {
  const char* label;
  Object object;
  const char* answer;  // to the overwrite question; null: the file is new
  std::string limits;  // for the shell that starts korrin
  std::string reason;
};

void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.label; }

// Cases that the file system refuses even to root, which the tests run as.
const FileSystemCase kFileSystemRefusals[] = {
    {"DirectoryNameOverTheLimit", {std::string(300, 'd') + "/x.bin", "data"}, nullptr, "", "File name too long"},
    {"FileNameOverTheLimit", {std::string(300, 'n'), "data"}, nullptr, "", "File name too long"},
    {"RunningProgramAnsweredYes", {"busy", "data"}, "y\n", "", "Text file busy"},
    // Written at its close, past a limit of 512 bytes: the write fails with EFBIG.
    {"FileSizeLimitMidObject", {"big.bin", std::string(3000, 'x'), 100}, nullptr, "trap '' XFSZ; ulimit -f 1",
     "File too large"},
};

class FileSystemRefusalTest : public ::testing::TestWithParam<FileSystemCase> {};

// An object that the file system will not take is one failed object, not a failed session: it
// is named with the system's reason, its bytes drained, and the objects and records after it
// arrive as ever. The run fails at its end.
TEST_P(FileSystemRefusalTest, NamesTheObjectAndGoesOn) {
  const FileSystemCase& c = GetParam();
  RefusalTree tree;
  std::unique_ptr<BusyProgram> busy;
  if (c.answer != nullptr) busy = std::make_unique<BusyProgram>(tree.work() + "/" + c.object.name);
  const std::string before = c.answer != nullptr ? test_support::read_file(tree.work() + "/" + c.object.name) : "";
  std::string expected_out;
  Session session = run_then_good(tree, {c.object}, c.answer != nullptr ? c.answer : "", &expected_out, c.limits);
  if (c.answer != nullptr) {
    const std::string shown = notice(c.object.name, c.object.data.size());
    expected_out.insert(expected_out.find(shown) + shown.size(), kQuestion);
  }
  ASSERT_TRUE(session.process.exited) << "ended by signal " << session.process.status;
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, refused(c.object.name, c.reason));
  EXPECT_EQ(test_support::read_file(tree.work() + "/fine.txt"), "fine");
  if (c.answer != nullptr) {
    EXPECT_EQ(test_support::read_file(tree.work() + "/" + c.object.name), before);
  } else if (exists(tree.work() + "/" + c.object.name)) {
    // What had reached the file before the write failed stays, as after any failed write.
    const std::string left = test_support::read_file(tree.work() + "/" + c.object.name);
    EXPECT_LT(left.size(), c.object.data.size());
    EXPECT_EQ(left, c.object.data.substr(0, left.size()));
  }
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_EQ(session.received[0].trailing, "");
}

INSTANTIATE_TEST_SUITE_P(KorrinDownload, FileSystemRefusalTest, ::testing::ValuesIn(kFileSystemRefusals),
                         [](const ::testing::TestParamInfo<FileSystemCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
