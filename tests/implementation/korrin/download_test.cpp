// download end to end: files written below the working directory, the overwrite question, and
// names from the server that must not write anywhere else; the stream stays in step throughout.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "session.h"
#include "wire.h"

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

// Every refused object is named on standard error and its bytes drained: the log record and the
// object after them still arrive in step.
TEST(KorrinDownload, NamesThatLeadElsewhereAreRefusedAndDrained) {
  test_support::TempDir outside;
  test_support::TempDir root;
  const std::string work = root.file("work");
  ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
  test_support::write_file(outside.file("target.txt"), "outside");
  ASSERT_EQ(symlink(outside.path().c_str(), (work + "/out").c_str()), 0);
  ASSERT_EQ(symlink(outside.file("target.txt").c_str(), (work + "/link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((work + "/fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkdir((work + "/dir").c_str(), 0777), 0);
  test_support::write_file(work + "/file", "plain");

  const std::string absolute = outside.file("absolute.txt");
  const std::vector<Object> objects = {
      {absolute, "abs"},
      {"../up.txt", "up"},
      {"a/../b", "ab"},
      {"", "empty"},
      {"out/escaped.txt", "escaped"},
      {"link.txt", "through a link"},
      {"fifo", std::string(3000, 'f'), 100},
      {"dir", "into a directory"},
      {"dir/", "trailing slash"},
      {"file/inner", "below a file"},
  };
  // A log record between the refused objects and the last one shows the stream in step.
  Script script = until_download();
  std::string expected_out = kIdleLine + kPrompt;
  for (const Object& refused_object : objects) {
    script.send_frame(object(refused_object.name, refused_object.data.size()))
        .send_raw(refused_object.data, refused_object.piece);
    expected_out += notice(refused_object.name, refused_object.data.size());
  }
  script.send_frame(log_record(Channel::text, kUnixEpochJulian, "in step"))
      .send_frame(object("fine.txt", 4))
      .send_raw("fine")
      .send_frame(end_of_objects());
  expected_out += info_line("in step") + notice("fine.txt", 4) + kPrompt;

  test_support::ProcessOptions options;
  options.stdin_data = "download app\nexit\n";
  options.cwd = work;
  Session session = run_session({script}, {"select", "web"}, options);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, expected_out);
  EXPECT_EQ(session.process.err, refused(absolute, "absolute name") + refused("../up.txt", "'..' component") +
                                     refused("a/../b", "'..' component") + refused("", "empty name") +
                                     refused("out/escaped.txt", "'out' is a symbolic link") +
                                     refused("link.txt", "it is a symbolic link") +
                                     refused("fifo", "it is not a regular file") +
                                     refused("dir", "it is not a regular file") +
                                     refused("dir/", "names a directory") +
                                     refused("file/inner", "'file' is not a directory"));

  EXPECT_FALSE(exists(absolute));
  EXPECT_FALSE(exists(root.file("up.txt")));
  EXPECT_FALSE(exists(work + "/a"));
  EXPECT_FALSE(exists(work + "/b"));
  EXPECT_FALSE(exists(outside.file("escaped.txt")));
  EXPECT_EQ(test_support::read_file(outside.file("target.txt")), "outside");
  struct stat info;
  ASSERT_EQ(lstat((work + "/fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(test_support::read_file(work + "/file"), "plain");
  EXPECT_EQ(test_support::read_file(work + "/fine.txt"), "fine");
}

// A file that cannot be written whole ends the session as an error; it is never reported as
// written. The shell limits the file size, so writing fails with EFBIG.
TEST(KorrinDownload, FileThatCannotBeWrittenWholeEndsTheSession) {
  test_support::TempDir work;
  AppServer server;
  server.start({download_script({{"big.bin", std::string(3000, 'x')}, {"next.bin", "next"}})});
  std::vector<std::string> command = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
  for (const std::string& argument : korrin_command(server, {"select", "web"})) command.push_back(argument);
  test_support::ProcessOptions options;
  options.stdin_data = "download app\nexit\n";
  options.cwd = work.path();
  test_support::ProcessResult result = test_support::run_process(command, options);
  server.finish();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kIdleLine + kPrompt + notice("big.bin", 3000));
  EXPECT_EQ(result.err, "Session terminated by error, Unable to write 'big.bin': File too large\n");
  EXPECT_FALSE(exists(work.file("next.bin")));
}

}  // namespace
}  // namespace korrin_test
