// Names and texts from outside (an archive's entries, a version record, the command line) in
// the tools' messages and listings: in a message each control byte shows as an escape, so the
// message stays one line and cannot act on the terminal; a listing keeps its bytes for a pipe
// and masks control bytes on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/subprocess.h"
#include "tools/support/tool_runs.h"

namespace {

using test_support::write_file;
using tool_runs::ToolRun;

// Clears the screen, sets the window title, returns to the line's start to overwrite it, and
// forges a line of its own; then a tab, DEL, a backslash, UTF-8, a one-byte CSI (C1, U+009B)
// that recolours, and U+00A9.
const std::string kHostile = "\x1b[2J\x1b]0;title\x07\rFORGED\n[0] \t\x7f\\\xC3\xA9\xC2\x9B" "31m\xC2\xA9";
// How a message shows it.
const std::string kShown = "\\033[2J\\033]0;title\\a\\rFORGED\\n[0] \\t\\177\\\\\xC3\xA9\\302\\23331m\xC2\xA9";

// kHostile as a JSON string's contents.
const std::string kHostileJson =
    "\\u001b[2J\\u001b]0;title\\u0007\\rFORGED\\n[0] \\t\\u007f\\\\\xC3\xA9\\u009b31m\xC2\xA9";

struct ShownCase {
  const char* label;
  std::vector<std::string> image;     // make_image options for a.img; none: no archive
  std::vector<std::string> versions;  // make_image options for v.bin (--version-only added); none: none
  std::string stables;                // s.json; empty: none
  bool tamsel;                        // else extractor
  std::vector<std::string> arguments;
  std::string message;  // the line on standard error, without "[pid] " and the line feed
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.label; }

class ShownNames : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownNames, StayOnTheirLineAsEscapes) {
  const ShownCase& c = GetParam();
  test_support::TempDir dir;
  if (!c.image.empty()) tool_runs::make_image(dir.file("a.img"), c.image);
  if (!c.versions.empty()) {
    std::vector<std::string> options = c.versions;
    options.push_back("--version-only");
    tool_runs::make_image(dir.file("v.bin"), options);
  }
  if (!c.stables.empty()) write_file(dir.file("s.json"), c.stables);
  std::vector<std::string> argv = {c.tamsel ? TAMSEL_PATH : EXTRACTOR_PATH};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run(argv, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(run.result.err, run.prefix + c.message + "\n");
  // Whatever the text: no control byte but the line's own end, and no C1 control.
  const std::string& err = run.result.err;
  for (size_t i = 0; i + 1 < err.size(); i++) {
    const unsigned char byte = static_cast<unsigned char>(err[i]);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " at " << i;
  }
  EXPECT_EQ(err.find("\xC2\x9B"), std::string::npos);
}

const std::string kStablesWeb = R"({"system types": {"web": {"majors": {}}}})";
const std::string kStables3 = R"({"system types": {"web": {"majors": {"3": {"stable": "14"}}}}})";

INSTANTIATE_TEST_SUITE_P(
    Table, ShownNames,
    ::testing::Values(
        ShownCase{"ExtractUnsafeName", {"--data", "../" + kHostile + "=abc"}, {}, "", false,
                  {"extract", "out", "a.img"}, "Unable to extract file '../" + kShown + "'"},
        ShownCase{"ExtractNameOfADirectory", {"--data", kHostile + "/=abc"}, {}, "", false,
                  {"extract", "out", "a.img"}, "Unable to open 'out/" + kShown + "/' for writing"},
        ShownCase{"ExtractBeyondTheEnd", {"--entry", kHostile + "=100000:10"}, {}, "", false,
                  {"extract", "out", "a.img"}, "Unable to extract file '" + kShown + "'"},
        ShownCase{"ExtractIntoAnOutputThatCannotBeMade", {"--data", "n=1"}, {}, "", false,
                  {"extract", "a.img/" + kHostile, "a.img"},
                  "Unable to open 'a.img/" + kShown + "/n' for writing"},
        ShownCase{"ReadOfANameNotArchived", {"--data", "a=1"}, {}, "", false, {"read", kHostile, "a.img"},
                  "Unable to extract file '" + kShown + "'"},
        ShownCase{"ReadBeyondTheEnd", {"--entry", kHostile + "=100000:10"}, {}, "", false,
                  {"read", kHostile, "a.img"}, "Unable to extract file '" + kShown + "'"},
        ShownCase{"ImageMissing", {}, {}, "", false, {"list", kHostile},
                  "Unable to open '" + kShown + "' for reading"},
        ShownCase{"VersionOutputThatCannotBeOpened", {"--data", "a=1"}, {}, "", false,
                  {"version", kHostile + "/v.bin", "a.img"}, "Unable to open '" + kShown + "/v.bin' for writing"},
        ShownCase{"SystemTypeWithoutStables", {}, {"--system", kHostile + "=3"}, kStablesWeb, true,
                  {"v.bin", "s.json", "o.json"}, "System type '" + kShown + "' has no stables"},
        ShownCase{"VersionWithoutStable", {}, {"--system", "web=" + kHostile}, kStablesWeb, true,
                  {"v.bin", "s.json", "o.json"}, "System type 'web' has no stable for version '" + kShown + "'"},
        ShownCase{"BothWithoutStable", {}, {"--system", kHostile + "=" + kHostile},
                  R"({"system types": {")" + kHostileJson + R"(": {"majors": {}}}})", true,
                  {"v.bin", "s.json", "o.json"},
                  "System type '" + kShown + "' has no stable for version '" + kShown + "'"},
        ShownCase{"VersionFileMissing", {}, {}, kStables3, true, {kHostile, "s.json", "o.json"},
                  "Unable to open '" + kShown + "' for reading"},
        ShownCase{"OutputThatCannotBeOpened", {}, {"--system", "web=3"}, kStables3, true,
                  {"v.bin", "s.json", kHostile + "/o.json"}, "Unable to open '" + kShown + "/o.json' for writing"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Listing -------------------------------------------------------------------------------

class ShownListing : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_runs::make_image(dir.file("a.img"), {"--data", "plain/name=12", "--data", kHostile + "=abc"});
  }
  test_support::TempDir dir;
};

// Into a pipe or a file the names are data: a script reads them back byte for byte.
TEST_F(ShownListing, IntoAPipeKeepsTheNamesBytes) {
  ToolRun run = tool_runs::run({EXTRACTOR_PATH, "list", "a.img"}, dir.path());
  EXPECT_EQ(run.status(), 0) << run.result.err;
  EXPECT_EQ(run.result.out, run.prefix + "         3 " + kHostile + "\n" + run.prefix + "         2 plain/name\n");
}

// Everything the child wrote on the terminal until it closed it.
std::string read_terminal(int master) {
  std::string out;
  char buffer[4096];
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 30000) != 1) break;
    ssize_t got = read(master, buffer, sizeof buffer);
    // Linux answers EIO once the last descriptor of the terminal's other end is closed.
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

// On a terminal each control byte of a name shows as '?'. The terminal itself turns each line
// feed into a carriage return and a line feed.
TEST_F(ShownListing, OnATerminalMasksControlBytes) {
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(EXTRACTOR_PATH, EXTRACTOR_PATH, "list", "a.img", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string shown = read_terminal(master);
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string prefix = "[" + std::to_string(child) + "] ";
  EXPECT_EQ(shown, prefix + "         3 ?[2J?]0;title??FORGED?[0] ??\\\xC3\xA9?31m\xC2\xA9\r\n" + prefix +
                       "         2 plain/name\r\n");
}

}  // namespace
