// Names and reasons from outside as korrin prints them: each place that quotes one shows its
// control bytes as escapes, on one line, while korrin's own colours stay its own; the listing of
// `list` is data, exact into a pipe and without control bytes on a terminal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

// Clears the screen, sets the window title, rings, returns to the line's start, forges a line of
// its own and recolours with a one-byte CSI (C1, U+009B); UTF-8 and a backslash among them.
const std::string kHostile = "we\xc3\xa9" "b\033[2J\033]0;title\a\rFORGED\n\x01\x7f\xc2\x9b" "31m\xc2\xa9\\x";
// kHostile as korrin shows it.
const std::string kShown =
    "we\xc3\xa9" "b\\033[2J\\033]0;title\\a\\rFORGED\\n\\001\\177\\302\\23331m\xc2\xa9\\\\x";

const std::string kImage = "IMAGE-BYTES";

// After the upgrade: the objects of a row, then the stack's idle status.
Script select_then(const std::vector<Bytes>& objects) {
  Script script = Script().expect_frame().send_frame(reply_upgrade());
  for (const Bytes& object : objects) script.send_frame(object);
  return script.send_frame(stack_status(StackState::idle));
}

std::string job_line(const std::string& type_text, const std::string& version) {
  return "State-change>\033[1m " + type_text + " state:running  version:" + version + "\033[0m\n";
}

struct QuoteCase {
  const char* label;
  std::vector<std::string> arguments;  // "@image" stands for an image file
  std::function<std::vector<Script>()> scripts;
  std::string input;
  std::string out_line;  // a line on standard output quoting the name, empty: none
  std::string err_line;  // the same on standard error
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.label; }

const QuoteCase kQuoteCases[] = {
    {"ObjectNotice", {"select", "web"},
     [] { return std::vector<Script>{select_then({object(kHostile, 3)}).send_raw("abc")}; }, "exit\n",
     "<object(" + kShown + ")[3]>\n", ""},
    {"RefusedObjectAndItsReason", {"select", "web"},
     [] {
       return std::vector<Script>{select_then({})
                                      .expect_frame()
                                      .send_frame(object(kHostile + "/inner", 3))
                                      .send_raw("abc")
                                      .send_frame(end_of_objects())};
     },
     "download app\nexit\n", "",
     "Object '" + kShown + "/inner' not written: '" + kShown + "' is not a directory\n"},
    {"JobNamesAndVersion", {"select", "web"},
     [] {
       return std::vector<Script>{select_then({
           job_status({JobType::proxy, kHostile, JobState::running, JobRuntime::linked, kHostile}),
           job_status({JobType::system, kHostile, JobState::running, JobRuntime::builtin, ""}),
       })};
     },
     "exit\n", job_line("proxy '" + kShown + "'", kShown) + job_line("system '" + kShown + "'", "<builtin>"), ""},
    // The type text is cut to 1,023 bytes, "proxy '" and "system '" included, before an escape
    // that would not fit whole: no "\0" or "\302\" is left at the end.
    {"JobTypeCutBetweenEscapes", {"select", "web"},
     [] {
       return std::vector<Script>{select_then({
           job_status({JobType::proxy, std::string(1014, 'p') + "\x01", JobState::running, JobRuntime::builtin, ""}),
           job_status({JobType::system, std::string(1010, 's') + "\xc2\x9b", JobState::running, JobRuntime::builtin,
                       ""}),
       })};
     },
     "exit\n",
     job_line("proxy '" + std::string(1014, 'p'), "<builtin>") +
         job_line("system '" + std::string(1010, 's'), "<builtin>"),
     ""},
    {"ListedSystem", {"select", "web"}, [] { return std::vector<Script>{select_then({listing({kHostile})})}; },
     "exit\n", "> system '" + kShown + "'\n", ""},
    {"PromptsStackName", {"select", "web"}, [] { return std::vector<Script>{select_then({rename(kHostile)})}; },
     "exit\n", "\033[1;32m" + kShown + "\033[31m$\033[0m ", ""},
    {"UnknownCommand", {"select", "web"}, [] { return std::vector<Script>{select_then({})}; },
     "\033[2J\033]0;title\a\rFORGED\x01\x7f\xc2\x9b\nexit\n",
     "Unknown command '\\033[2J\\033]0;title\\a\\rFORGED\\001\\177\\302\\233'\n", ""},
    {"SessionFailureReason", {"delete", "web"},
     [] { return std::vector<Script>{Script().expect_frame().send_frame(reply_failure(kHostile))}; }, "", "",
     "Session terminated by error, " + kShown + "\n"},
    // The stack name comes from the command line and goes back out in the step lines.
    {"ReplaceStepsAndDeployFailure", {"replace", kHostile, "@image"},
     [] {
       return std::vector<Script>{
           Script().expect_frame().send_frame(reply_failure("no such stack")),
           Script().expect_frame().expect_raw(kImage.size()).send_frame(reply_failure(kHostile)),
       };
     },
     "",
     "\033[1m> Stopping '" + kShown + "'\033[0m\n\033[1m> Deploying to '" + kShown + "::deploying'\033[0m\n",
     "Failed to deploy replacement stack, " + kShown + "\n"},
};

class QuotedNameTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedNameTest, ShowsControlBytesAsEscapesOnOneLine) {
  const QuoteCase& c = GetParam();
  test_support::TempDir work;
  // The refused object's parent: a file of the hostile name.
  test_support::write_file(work.file(kHostile), "a file");
  test_support::write_file(work.file("image"), kImage);
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments) {
    if (argument == "@image") argument = work.file("image");
  }
  test_support::ProcessOptions options;
  options.stdin_data = c.input;
  options.cwd = work.path();
  const test_support::ProcessResult result = run_session(c.scripts(), arguments, options).process;
  ASSERT_TRUE(result.exited);
  EXPECT_NE(result.out.find(c.out_line), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(c.err_line), std::string::npos) << result.err;
  for (const std::string& output : {result.out, result.err}) {
    // korrin's own sequences are colours alone; a line feed only ever ends a line of its own.
    for (const char* raw : {"\033[2J", "\033]", "\a", "\r", "\x01", "\x7f", "\xc2\x9b", "FORGED\n"}) {
      EXPECT_EQ(output.find(raw), std::string::npos) << testing::PrintToString(raw) << " in " << output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KorrinQuoting, QuotedNameTest, ::testing::ValuesIn(kQuoteCases),
                         [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.label; });

Session list_of(const std::vector<std::string>& names, const test_support::ProcessOptions& options) {
  return run_session({Script().expect_frame().send_frame(reply_names(names))}, {"list"}, options);
}

// Scripts read the listing: its bytes reach a pipe exactly as the server sent them.
TEST(KorrinQuoting, ListIntoAPipeKeepsTheNamesBytes) {
  const Session session = list_of({kHostile, "plain"}, {});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, "'plain'\n'" + kHostile + "'\n");
  EXPECT_EQ(session.process.err, "");
}

// On a terminal each control byte of a name shows as '?'; UTF-8 and the backslash stay.
TEST(KorrinQuoting, ListOnATerminalShowsControlBytesAsQuestionMarks) {
  test_support::ProcessOptions options;
  options.stdout_on_terminal = true;
  const Session session = list_of({kHostile, "plain"}, options);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, "'plain'\n'we\xc3\xa9" "b?[2J?]0;title??FORGED????31m\xc2\xa9\\x'\n");
  EXPECT_EQ(session.process.err, "");
}

}  // namespace
}  // namespace korrin_test
