// The image tools' command lines, through drivers that parse like the tools and print the
// record: standard error, standard output and exit status compared byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/command_line_report.h"
#include "support/subprocess.h"
#include "tools/support/tool_usage.h"

namespace {

using tool_usage::kExtractorUsage;
using tool_usage::kTamselUsage;

// Builds the standard error the extractor driver must print for a failed parse, assembled by
// test_support::parse_report from the extractor usage, the message, the echoed command line and
// its caret line.
std::string extractor_report(const std::string& message, const std::string& echo, const std::string& caret) {
  return test_support::parse_report(kExtractorUsage, message, echo, caret);
}

// Does the same for tamsel, using tamsel's usage text.
std::string tamsel_report(const std::string& message, const std::string& echo, const std::string& caret) {
  return test_support::parse_report(kTamselUsage, message, echo, caret);
}

// These messages are shared by several cases below and are compared as whole text inside the
// report.
const char kSuperfluous[] = "superfluous command line argument(s)";
const char kImageMissing[] = "path 'image' requires an argument, but no argument is available";
const char kOutputMissing[] = "path 'output' requires an argument, but no argument is available";

// One process run: what to start, plus the exit status and both outputs it must produce.
struct Case {
  const char* label;
  const char* program;  // "extractor" or "tamsel"
  // The arguments after the program name, which the test supplies as ./<program>.
  std::vector<std::string> arguments;
  // This is 0 for help and for successful parses, and 1 for every parse failure in the table.
  int status;
  std::string err;
  // The driver's output, which stays empty whenever the parse fails or only the usage is printed.
  std::string out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Each driver runs as "./<tool>" from a directory holding a link to it, so that the echoed line
// reads as the tool's own.
class ToolCommandLine : public ::testing::TestWithParam<Case> {
 protected:
  // Each test gets its own TempDir, so the two links never clash with those of other runs; a
  // failed symlink stops the test before anything runs.
  void SetUp() override {
    ASSERT_EQ(symlink(EXTRACTOR_DRIVER_PATH, directory_.file("extractor").c_str()), 0);
    ASSERT_EQ(symlink(TAMSEL_DRIVER_PATH, directory_.file("tamsel").c_str()), 0);
  }

  // Holds the two links for the length of one test.
  test_support::TempDir directory_;
};

TEST_P(ToolCommandLine, PrintsExactlyThisAndExits) {
  const Case& c = GetParam();
  // The first argument is ./extractor or ./tamsel; the echo shows it, and the caret columns count
  // from it.
  std::vector<std::string> argv = {std::string("./") + c.program};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  test_support::ProcessOptions options;
  // Running inside the directory makes ./<program> resolve to the link.
  options.cwd = directory_.path();
  test_support::ProcessResult result = test_support::run_process(argv, options);
  // A process ended by a signal stops here instead of comparing a status it never had.
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, c.out);
}

// Caret columns count from the echo's first character, its leading space. In
// ExtractorListWithoutImage, the echo " ./extractor list" spans columns 0 to 16, so the caret at
// 18 stands where the missing image would begin after one space; in ExtractorSuperfluous it stands
// at 24, under x. --help alone exits 0 with the usage on standard error. When anything follows it,
// --help is parsed as an ordinary argument: an invalid operation for extractor, and the version
// path for tamsel, which then lacks output.
const Case kCases[] = {
    {"ExtractorHelp", "extractor", {"--help"}, 0, kExtractorUsage, ""},
    {"ExtractorNoArguments", "extractor", {}, 1,
     extractor_report("choice 'operation' requires an argument, but no argument is available",
                      " ./extractor",
                      "             ^"),
     ""},
    {"ExtractorHelpWithMoreArgumentsIsAnOperation", "extractor", {"--help", "list"}, 1,
     extractor_report("invalid value for choice 'operation'",
                      " ./extractor --help list",
                      "                    ^"),
     ""},
    {"ExtractorInvalidOperation", "extractor", {"show", "a.img"}, 1,
     extractor_report("invalid value for choice 'operation'",
                      " ./extractor show a.img",
                      "                  ^"),
     ""},
    {"ExtractorListWithoutImage", "extractor", {"list"}, 1,
     extractor_report(kImageMissing,
                      " ./extractor list",
                      "                  ^"),
     ""},
    {"ExtractorExtractTakesOutputBeforeImage", "extractor", {"extract", "out"}, 1,
     extractor_report(kImageMissing,
                      " ./extractor extract out",
                      "                         ^"),
     ""},
    {"ExtractorExtractWithoutOutput", "extractor", {"extract"}, 1,
     extractor_report(kOutputMissing,
                      " ./extractor extract",
                      "                     ^"),
     ""},
    {"ExtractorVersionWithoutOutput", "extractor", {"version"}, 1,
     extractor_report(kOutputMissing,
                      " ./extractor version",
                      "                     ^"),
     ""},
    {"ExtractorReadWithoutFile", "extractor", {"read"}, 1,
     extractor_report("text 'file' requires an argument, but no argument is available",
                      " ./extractor read",
                      "                  ^"),
     ""},
    {"ExtractorSuperfluous", "extractor", {"list", "a.img", "x"}, 1,
     extractor_report(kSuperfluous,
                      " ./extractor list a.img x",
                      "                        ^"),
     ""},
    // Control bytes are echoed as escapes, and the caret stands under the argument as shown.
    {"ExtractorEchoesControlBytesAsEscapes", "extractor", {"read", "\033[2J\r\\x\n\x01", "a.img", "x"}, 1,
     extractor_report(kSuperfluous,
                      " ./extractor read \\033[2J\\r\\\\x\\n\\001 a.img x",
                      "                                           ^"),
     ""},
    // One column per character of 2 to 4 bytes: the caret stands as it would after four letters.
    {"ExtractorCaretCountsCharactersNotBytes", "extractor",
     {"read", "\xc3\xa9\xe2\x82\xac\xc3\xbc\xf0\x9f\x98\x80", "a.img", "x"}, 1,
     extractor_report(kSuperfluous,
                      " ./extractor read \xc3\xa9\xe2\x82\xac\xc3\xbc\xf0\x9f\x98\x80 a.img x",
                      "                             ^"),
     ""},
    {"ExtractorExtract", "extractor", {"extract", "out", "a.img"}, 0, "",
     "operation=0 output=[out] alternative=% image=[a.img] marker=%\n"},
    {"ExtractorList", "extractor", {"list", "a.img"}, 0, "",
     "operation=1 alternative=% image=[a.img] marker=%\n"},
    {"ExtractorRead", "extractor", {"read", "bin/app", "a.img"}, 0, "",
     "operation=2 file=[bin/app] alternative=% image=[a.img] marker=%\n"},
    {"ExtractorVersion", "extractor", {"version", "v.bin", "a.img"}, 0, "",
     "operation=3 output=[v.bin] alternative=% image=[a.img] marker=%\n"},
    {"ExtractorEmptyArguments", "extractor", {"read", "", ""}, 0, "",
     "operation=2 file=[] alternative=% image=[] marker=%\n"},

    {"TamselHelp", "tamsel", {"--help"}, 0, kTamselUsage, ""},
    {"TamselNoArguments", "tamsel", {}, 1,
     tamsel_report("path 'version' requires an argument, but no argument is available",
                   " ./tamsel",
                   "          ^"),
     ""},
    {"TamselWithoutData", "tamsel", {"v.bin"}, 1,
     tamsel_report("path 'data' requires an argument, but no argument is available",
                   " ./tamsel v.bin",
                   "                ^"),
     ""},
    {"TamselWithoutOutput", "tamsel", {"v.bin", "data.json"}, 1,
     tamsel_report(kOutputMissing,
                   " ./tamsel v.bin data.json",
                   "                          ^"),
     ""},
    {"TamselHelpWithMoreArgumentsIsAPath", "tamsel", {"--help", "x"}, 1,
     tamsel_report(kOutputMissing,
                   " ./tamsel --help x",
                   "                   ^"),
     ""},
    {"TamselSuperfluous", "tamsel", {"v", "d", "o", "extra"}, 1,
     tamsel_report(kSuperfluous,
                   " ./tamsel v d o extra",
                   "                ^"),
     ""},
    {"TamselCaretCountsCharactersNotBytes", "tamsel", {"\xc3\xa9\xe2\x82\xac\xc3\xbc", "d", "o", "extra"}, 1,
     tamsel_report(kSuperfluous,
                   " ./tamsel \xc3\xa9\xe2\x82\xac\xc3\xbc d o extra",
                   "                  ^"),
     ""},
    {"TamselAllPaths", "tamsel", {"v.bin", "data.json", "out.json"}, 0, "",
     "version=[v.bin] data=[data.json] output=[out.json] marker=%\n"},
};

// Each label becomes its test's name, so labels must be unique gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, ToolCommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

}  // namespace
