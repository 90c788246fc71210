// korrin's command line as a user meets it: the program runs as a process and its whole standard
// error is compared byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "korrin_usage.h"
#include "support/command_line_report.h"
#include "support/probes.h"
#include "support/subprocess.h"

namespace {

using korrin_test::kUsage;

std::string report(const std::string& message, const std::string& echo, const std::string& caret) {
  return test_support::parse_report(kUsage, message, echo, caret);
}

const char kSocketMissing[] =
    "tcp/ip socket 'socket' requires 2 arguments, but less arguments are available";
const char kChoiceMissing[] = "choice 'action' requires an argument, but no argument is available";
const char kChoiceInvalid[] = "invalid value for choice 'action'";
const char kStackNameMissing[] =
    "text 'stack name' requires an argument, but no argument is available";
const char kImageMissing[] = "path 'image' requires an argument, but no argument is available";
const char kSuperfluous[] = "superfluous command line argument(s)";

// Stands for a port on 127.0.0.1 that nothing listens on, found when the case runs.
const char kClosedPort[] = "<closed port>";
const char kRefused[] = "\033[31mUnable to connect to the application server: Connection refused\033[0m\n";

struct Case {
  const char* label;
  std::vector<std::string> arguments;  // after the program path
  int status;
  std::string err;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The program runs as "./korrin" from a directory holding a link to it, so that the echoed line
// and the caret column do not depend on where the build lives.
class KorrinCommandLine : public ::testing::TestWithParam<Case> {
 protected:
  test_support::ProcessResult run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"./korrin"};
    test_support::RefusingPort refusing;
    for (const std::string& argument : arguments) argv.push_back(argument == kClosedPort ? refusing.text() : argument);
    test_support::ProcessOptions options;
    options.cwd = directory_.path();
    return test_support::run_process(argv, options);
  }

  void SetUp() override {
    ASSERT_EQ(symlink(KORRIN_PATH, directory_.file("korrin").c_str()), 0);
  }

  test_support::TempDir directory_;
};

TEST_P(KorrinCommandLine, PrintsExactlyThisAndExits) {
  const Case& c = GetParam();
  test_support::ProcessResult result = run(c.arguments);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
}

// The echoed line starts with a blank, so the caret literal below each one lines up with the
// argument it must point at.
const Case kCases[] = {
    {"NoArguments", {}, 1,
     report(kSocketMissing,
            " ./korrin",
            "          ^")},
    {"OnlyAddress", {"10.0.0.1"}, 1,
     report(kSocketMissing,
            " ./korrin 10.0.0.1",
            "          ^")},
    {"HelpAlone", {"--help"}, 0, kUsage},
    {"HelpWithMoreArgumentsIsAnAddress", {"--help", "list"}, 1,
     report(kChoiceMissing,
            " ./korrin --help list",
            "                      ^")},
    {"NothingAfterTheOption", {"10.0.0.1", "7000", "--batch"}, 1,
     report(kChoiceMissing,
            " ./korrin 10.0.0.1 7000 --batch",
            "                                ^")},
    {"OptionAfterTheChoiceIsSuperfluous", {"10.0.0.1", "7000", "list", "--batch"}, 1,
     report(kSuperfluous,
            " ./korrin 10.0.0.1 7000 list --batch",
            "                             ^")},
    {"SuperfluousAfterAlternativeElements", {"10.0.0.1", "7000", "upload", "web", "web.img", "x", "y"}, 1,
     report(kSuperfluous,
            " ./korrin 10.0.0.1 7000 upload web web.img x y",
            "                                           ^")},
    {"InvalidWordLeavesCaretPastIt", {"10.0.0.1", "7000", "lst"}, 1,
     report(kChoiceInvalid,
            " ./korrin 10.0.0.1 7000 lst",
            "                            ^")},
    {"InvalidWordCaretUnderTheNextArgument", {"10.0.0.1", "7000", "lst", "web"}, 1,
     report(kChoiceInvalid,
            " ./korrin 10.0.0.1 7000 lst web",
            "                            ^")},
    // Control characters, C1 (U+009B) among them, are echoed as escapes; the caret counts their
    // width. U+00A9 stays as it is, one column wide.
    {"EchoesControlCharactersAsEscapes", {"10.0.0.1", "7000", "l\xc2\x9bst\x01\xc2\xa9", "web"}, 1,
     report(kChoiceInvalid,
            " ./korrin 10.0.0.1 7000 l\\302\\233st\\001\xc2\xa9 web",
            "                                         ^")},
    // The caret counts a column per character, not per byte: it stands where it would after eEu.
    {"CaretCountsCharactersNotBytes", {"10.0.0.1", "7000", "\xc3\xa9\xe2\x82\xac\xc3\xbc", "web"}, 1,
     report(kChoiceInvalid,
            " ./korrin 10.0.0.1 7000 \xc3\xa9\xe2\x82\xac\xc3\xbc web",
            "                            ^")},
    {"ChoiceIsCaseSensitive", {"10.0.0.1", "7000", "LIST"}, 1,
     report(kChoiceInvalid,
            " ./korrin 10.0.0.1 7000 LIST",
            "                             ^")},
    {"OptionBeforeTheSocketIsAnAddress", {"--batch", "10.0.0.1", "7000", "list"}, 1,
     report(kChoiceInvalid,
            " ./korrin --batch 10.0.0.1 7000 list",
            "                                ^")},
    {"DeleteWithoutName", {"10.0.0.1", "7000", "--batch", "delete"}, 1,
     report(kStackNameMissing,
            " ./korrin 10.0.0.1 7000 --batch delete",
            "                                       ^")},
    {"RenameWithoutAnyName", {"10.0.0.1", "7000", "rename"}, 1,
     report("text 'old name' requires an argument, but no argument is available",
            " ./korrin 10.0.0.1 7000 rename",
            "                               ^")},
    {"RenameWithOneName", {"10.0.0.1", "7000", "rename", "a"}, 1,
     report("text 'new name' requires an argument, but no argument is available",
            " ./korrin 10.0.0.1 7000 rename a",
            "                                 ^")},
    {"ReplaceWithoutImage", {"10.0.0.1", "7000", "replace", "web"}, 1,
     report(kImageMissing,
            " ./korrin 10.0.0.1 7000 replace web",
            "                                    ^")},
    {"SelectWithoutName", {"10.0.0.1", "7000", "select"}, 1,
     report(kStackNameMissing,
            " ./korrin 10.0.0.1 7000 select",
            "                               ^")},
    {"UploadWithoutName", {"10.0.0.1", "7000", "upload"}, 1,
     report(kStackNameMissing,
            " ./korrin 10.0.0.1 7000 upload",
            "                               ^")},
    {"UploadWithoutImage", {"10.0.0.1", "7000", "upload", "web"}, 1,
     report(kImageMissing,
            " ./korrin 10.0.0.1 7000 upload web",
            "                                   ^")},
    {"EmptyArgumentsMoveTheCaretOneColumnEach", {"", "", "rename", ""}, 1,
     report("text 'new name' requires an argument, but no argument is available",
            " ./korrin   rename ",
            "                    ^")},

    // Accepted command lines: the action starts, which here means a connection that is refused.
    {"List", {"127.0.0.1", kClosedPort, "list"}, 1, kRefused},
    {"BatchDelete", {"127.0.0.1", kClosedPort, "--batch", "delete", "web"}, 1, kRefused},
    {"Rename", {"127.0.0.1", kClosedPort, "rename", "a", "b"}, 1, kRefused},
    // Replace prints its first step before it connects; a name it refuses shows the start alone.
    {"Replace", {"127.0.0.1", kClosedPort, "replace", std::string(1021, 'n'), "web.img"}, 1,
     "\033[31mStack name too long for replace: 1021 bytes, at most 1020 keep its temporary and archive names "
     "distinct\033[0m\n"},
    {"Upload", {"127.0.0.1", kClosedPort, "--batch", "upload", "web", "/no/such/file"}, 1, kRefused},
    {"HelpAsAStackName", {"127.0.0.1", kClosedPort, "select", "--help"}, 1, kRefused},
    {"OptionWordAsAStackName", {"127.0.0.1", kClosedPort, "select", "--batch"}, 1, kRefused},
    {"EmptyArgumentsAreAccepted", {"", "", "upload", "", ""}, 1,
     "\033[31mInvalid TCP/IP: Servname not supported for ai_socktype\033[0m\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KorrinCommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

}  // namespace
