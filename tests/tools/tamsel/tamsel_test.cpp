// tamsel as a process: exact output file, messages and exit status, and the round trip from
// extractor's version record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_line_report.h"
#include "support/subprocess.h"
#include "tools/support/record_bytes.h"
#include "tools/support/tool_runs.h"
#include "tools/support/tool_usage.h"

namespace {

using record_bytes::fingerprint;
using record_bytes::version_record;
using test_support::read_file;
using test_support::write_file;
using tool_runs::ToolRun;

// This is a reference to the shared text, not a copy; the command-line table and report() read it
// through this name.
const std::string& kUsage = tool_usage::kTamselUsage;

// This is the smallest stables document that resolves anything: system type web, major 3, stable
// 14. With a record of web at 3, tamsel writes the version "3.14", the major and the stable joined
// by a dot.
const std::string kWebStables = R"({"system types": {"web": {"majors": {"3": {"stable": "14"}}}}})";

// gtest builds a new fixture for each test, so each test has its own TempDir. tamsel runs with
// that directory as its working directory, so the bare names it is given name files there.
class Tamsel : public ::testing::Test {
 protected:
  // argv[0] is TAMSEL_PATH as given. The run uses tool_runs::run's default 60-second timeout, and
  // the returned prefix carries this run's pid.
  ToolRun tamsel(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TAMSEL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tool_runs::run(argv, dir.path());
  }
  // This is the full path in the test's directory, for the test's own reads and writes; tamsel
  // itself gets the bare names.
  std::string path(const std::string& name) const { return dir.file(name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  // Runs on v.bin and s.json into o.json.
  ToolRun resolve(const std::string& versions, const std::string& stables) {
    // Both inputs are written afresh on each call, so a test can resolve several times in a row.
    // o.json is left as it is, which the tests of an old or existing output rely on.
    write_file(path("v.bin"), versions);
    write_file(path("s.json"), stables);
    return tamsel({"v.bin", "s.json", "o.json"});
  }

  test_support::TempDir dir;
};

// --- Command line ------------------------------------------------------------------------

using tool_runs::CommandLineCase;

// This is the expected standard error for a rejected command line: the usage, the message, the
// echoed command line and a caret line. The caret's column counts from the echo's leading space.
std::string report(const std::string& message, const std::string& echo, const std::string& caret) {
  return test_support::parse_report(kUsage, message, echo, caret);
}

class TamselCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// The case runs as "./tamsel" through a link in a fresh directory, so the echo never depends on
// the build tree. Standard output must also stay empty.
TEST_P(TamselCommandLine, ReportsAndExits) {
  tool_runs::expect_command_line(TAMSEL_PATH, "tamsel", GetParam());
}

// --help alone exits 0 with the bare usage; every other case exits 1. " ./tamsel" is 9 characters,
// so with no arguments the caret stands at column 10, where an argument would begin. Control bytes
// are echoed as \t, \n or three-digit octal, and the column counts that escaped width: "e" in the
// last case sits at column 30.
INSTANTIATE_TEST_SUITE_P(
    Table, TamselCommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kUsage},
        CommandLineCase{"Nothing", {}, 1,
                        report("path 'version' requires an argument, but no argument is available",
                               " ./tamsel", "          ^")},
        CommandLineCase{"WithoutOutput", {"v.bin", "data.json"}, 1,
                        report("path 'output' requires an argument, but no argument is available",
                               " ./tamsel v.bin data.json", "                          ^")},
        CommandLineCase{"Superfluous", {"v.bin", "data.json", "o.json", "--help"}, 1,
                        report("superfluous command line argument(s)",
                               " ./tamsel v.bin data.json o.json --help",
                               "                                 ^")},
        CommandLineCase{"SuperfluousAfterControlBytes", {"v\t", "d\x1b\xc2\x9b", "o", "e\n"}, 1,
                        report("superfluous command line argument(s)", " ./tamsel v\\t d\\033\\302\\233 o e\\n",
                               "                              ^")}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Resolution --------------------------------------------------------------------------

TEST_F(Tamsel, ResolvesOneSystemTypeToItsStable) {
  // A success prints nothing on either stream. The output is compact JSON with no spaces and no
  // final newline.
  ToolRun run = resolve(version_record("1.0", {{"web", "3"}}), kWebStables);
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.out + run.result.err, "");
  EXPECT_EQ(read_file(path("o.json")),
            R"({"platform version":"1.0","system types":{"web":{"version":"3.14"}}})");
}

// Only the image's system types are looked at, each under its own version.
TEST_F(Tamsel, ResolvesEverySystemTypeInNameOrder) {
  // Majors other than the image's one, and the type "unused", must not reach the output. db's
  // stable for 12 holds an escaped quote: it is read as 5-rc"1 and must be escaped again when
  // written.
  const std::string stables = R"({"system types": {
      "web": {"majors": {"2": {"stable": "9"}, "3": {"stable": "14"}}},
      "db": {"majors": {"3": {"stable": "0"}, "12": {"stable": "5-rc\"1"}}},
      "unused": {"majors": {}},
      "api": {"majors": {"1": {"stable": "1"}}}}})";
  // The record lists web, db, api; the output has api, db, web, sorted by name rather than in
  // record order. The platform carries quotes and a slash: the quotes come back escaped, the slash
  // unchanged.
  ToolRun run = resolve(version_record("2.0/\"b\"", {{"web", "3"}, {"db", "12"}, {"api", "1"}}), stables);
  EXPECT_EQ(run.status(), 0) << run.result.err;
  EXPECT_EQ(read_file(path("o.json")),
            R"({"platform version":"2.0/\"b\"","system types":{"api":{"version":"1.1"},)"
            R"("db":{"version":"12.5-rc\"1"},"web":{"version":"3.14"}}})");
}

// A record with no system types and an empty stables object still give status 0 and an empty
// "system types" object.
TEST_F(Tamsel, NoSystemTypes) {
  ToolRun run = resolve(version_record("1.0", {}), R"({"system types": {}})");
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(read_file(path("o.json")), R"({"platform version":"1.0","system types":{}})");
}

// The 500 bytes are longer than the new output, so an exact match shows the file was truncated,
// with no old bytes left after the JSON.
TEST_F(Tamsel, AnExistingOutputIsRewritten) {
  write_file(path("o.json"), std::string(500, 'x'));
  ToolRun run = resolve(version_record("1.0", {{"web", "3"}}), kWebStables);
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(read_file(path("o.json")),
            R"({"platform version":"1.0","system types":{"web":{"version":"3.14"}}})");
}

// Resolution failures come before the output is opened: no file appears, an old one stays.
TEST_F(Tamsel, MissingStablesNameTheFirstSystemTypeInByteOrder) {
  struct Case {
    record_bytes::Systems systems;
    std::string message;
  };
  const std::string stables = R"({"system types": {"web": {"majors": {"3": {"stable": "14"}}},
                                                    "db": {"majors": {"2": {"stable": "1"}}}}})";
  // In byte order uppercase letters come before lowercase ones, so "Web" is named ahead of "web"
  // and "zeta" although the record lists it last. Likewise "api" comes before "cache". The last
  // two cases cover a major without a stable, with the failing type first and then second in the
  // record.
  const Case cases[] = {
      {{{"web", "3"}, {"zeta", "1"}, {"Web", "3"}}, "System type 'Web' has no stables\n"},
      {{{"web", "3"}, {"cache", "1"}, {"api", "1"}}, "System type 'api' has no stables\n"},
      {{{"web", "4"}, {"db", "2"}}, "System type 'web' has no stable for version '4'\n"},
      {{{"web", "3"}, {"db", "3"}}, "System type 'db' has no stable for version '3'\n"},
  };
  // o.json is removed before each run, so the check that it does not exist holds for this run
  // alone.
  for (const Case& c : cases) {
    std::filesystem::remove(path("o.json"));
    ToolRun run = resolve(version_record("1.0", c.systems), stables);
    EXPECT_EQ(run.status(), 1);
    EXPECT_EQ(run.result.err, run.prefix + c.message);
    EXPECT_FALSE(exists("o.json"));
  }
  // Web at 2 has no stable, so this run fails as well, and the file already there must keep its
  // content.
  write_file(path("o.json"), "old");
  ToolRun run = resolve(version_record("1.0", {{"web", "2"}}), stables);
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(read_file(path("o.json")), "old");
}

// --- Inputs that cannot be read ----------------------------------------------------------

struct InputCase {
  const char* label;
  std::string versions;  // written to v.bin unless missing is set
  std::string stables;   // written to s.json unless missing is set
  bool versions_missing;
  bool stables_missing;
  std::string message;
  bool yajl_text;  // yajl's own text went to standard output
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.label; }

class TamselInputs : public ::testing::TestWithParam<InputCase> {};

// Every case ends with status 1, one line on standard error and no o.json, so a failed read never
// creates the output.
TEST_P(TamselInputs, FailWithTheReadersText) {
  const InputCase& c = GetParam();
  test_support::TempDir dir;
  if (!c.versions_missing) write_file(dir.file("v.bin"), c.versions);
  if (!c.stables_missing) write_file(dir.file("s.json"), c.stables);
  ToolRun run = tool_runs::run({TAMSEL_PATH, "v.bin", "s.json", "o.json"}, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + c.message + "\n");
  if (c.yajl_text) {
    EXPECT_NE(run.result.out, "");
  } else {
    EXPECT_EQ(run.result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.json")));
}

// This is a valid record for web at 3; the versions cases add or cut bytes of it.
const std::string kWeb3 = version_record("1.0", {{"web", "3"}});
const std::string kStables = "Unable to load stable data: ";
const std::string kVersions = "Unable to load binary versions: ";

// The versions reader names where it ran short. Empty input fails at the fingerprint. A
// fingerprint alone fails at the first 32-bit count, the platform's length. One byte short fails
// inside the last text. A missing s.json reads like an empty one. Only the syntax errors put
// yajl's text on standard output.
INSTANTIATE_TEST_SUITE_P(
    Table, TamselInputs,
    ::testing::Values(
        InputCase{"VersionsMissing", "", kWebStables, true, false, "Unable to open 'v.bin' for reading", false},
        InputCase{"VersionsTrailingByte", kWeb3 + "x", kWebStables, false, false, kVersions + "trailing bytes",
                  false},
        InputCase{"VersionsCut", kWeb3.substr(0, kWeb3.size() - 1), kWebStables, false, false,
                  kVersions + "insufficient data to read text", false},
        InputCase{"VersionsEmpty", "", kWebStables, false, false,
                  kVersions + "insufficient bytes to read fingerprint", false},
        InputCase{"VersionsFingerprintOnly", fingerprint, kWebStables, false, false,
                  kVersions + "insufficient bytes to read uint32", false},
        // Checked before the stables are opened.
        InputCase{"VersionsBeforeStables", kWeb3 + "x", "", false, true, kVersions + "trailing bytes", false},
        InputCase{"StablesMissing", kWeb3, "", false, true, kStables + "invalid json, not a node start", false},
        InputCase{"StablesEmpty", kWeb3, "", false, false, kStables + "invalid json, not a node start", false},
        InputCase{"StablesWithoutSystemTypes", kWeb3, "{}", false, false,
                  kStables + "invalid json, missing one or more properties", false},
        InputCase{"StablesNumber", kWeb3, R"({"system types": {"web": {"majors": {"3": {"stable": 14}}}}})",
                  false, false, kStables + "invalid json, not a text value", false},
        InputCase{"StablesUnknownMember", kWeb3, R"({"System types": {}})", false, false,
                  kStables + "invalid json, unknown property name", false},
        InputCase{"StablesCut", kWeb3, R"({"system types": {"web":)", false, false,
                  kStables + "invalid json, not a node start", false},
        InputCase{"StablesSyntaxError", kWeb3, R"({"system types" {}})", false, false,
                  kStables + "invalid json, not a node start", true},
        // The tokens of the first 1024 bytes arrive; the error in the next chunk ends them.
        InputCase{"StablesSyntaxErrorInALaterChunk", kWeb3,
                  R"({"system types": {)" + std::string(1100, ' ') + R"("web" {}}})", false, false,
                  kStables + "invalid json, no more tokens", true}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Output ------------------------------------------------------------------------------

TEST_F(Tamsel, OutputThatCannotBeOpened) {
  // The first run proves the inputs resolve, so the second can fail only on its output path. The
  // directory "nowhere" must not be created for it.
  ToolRun run = resolve(version_record("1.0", {{"web", "3"}}), kWebStables);
  ASSERT_EQ(run.status(), 0);
  ToolRun missing = tamsel({"v.bin", "s.json", "nowhere/o.json"});
  EXPECT_EQ(missing.status(), 1);
  EXPECT_EQ(missing.result.err, missing.prefix + "Unable to open 'nowhere/o.json' for writing\n");
  EXPECT_FALSE(exists("nowhere"));
}

TEST_F(Tamsel, OutputThatCannotBeWrittenFails) {
  ToolRun run = resolve(version_record("1.0", {{"web", "3"}}), kWebStables);
  ASSERT_EQ(run.status(), 0);
  // /dev/full opens, but every write to it fails with ENOSPC, so the failure shows at writing. The
  // message ends with the system's text for that error.
  ToolRun full = tamsel({"v.bin", "s.json", "/dev/full"});
  EXPECT_EQ(full.status(), 1);
  EXPECT_EQ(full.result.err, full.prefix + "Unable to produce version: No space left on device\n");
}

// Started with descriptors 0 to 2 closed, tamsel must not let its files take their numbers, or
// a message for standard error could be written into one of them. The versions come through a
// FIFO, so that tamsel waits with it open while its descriptors are looked at.
TEST_F(Tamsel, OpensItsFilesAboveTheStandardDescriptors) {
  write_file(path("s.json"), kWebStables);
  const std::string fifo = path("v.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test_support::ProcessOptions options;
  options.cwd = dir.path();
  // The shell closes descriptors 0 to 2 and then execs tamsel. The process keeps its pid, so the
  // /proc entries read below are tamsel's.
  test_support::Subprocess process(
      {"/bin/sh", "-c", "exec \"$1\" v.fifo s.json o.json <&- >&- 2>&-", "sh", TAMSEL_PATH}, options);
  // Returns once tamsel has opened the other end.
  int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  const std::string descriptors = "/proc/" + std::to_string(process.pid()) + "/fd/";
  // With an error_code, a descriptor that is not open gives an empty path instead of throwing.
  auto target = [&](const std::string& name) {
    std::error_code error;
    return std::filesystem::read_symlink(descriptors + name, error).string();
  };
  // The path is made canonical because the /proc links hold resolved paths.
  const std::string fifo_path = std::filesystem::canonical(fifo).string();
  // Its open call may return a moment after ours.
  std::string holder;
  // The search makes up to 1000 tries 10 ms apart, about 10 seconds, before it gives up on the
  // holder.
  for (int tries = 0; tries < 1000 && holder.empty(); tries++) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      if (target(entry.path().filename().string()) == fifo_path) holder = entry.path().filename().string();
    }
    if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(holder, "") << "tamsel never opened " << fifo_path;
  // All three closed numbers must point at /dev/null, so tamsel is expected to fill them before it
  // opens any of its files.
  for (const char* standard : {"0", "1", "2"}) EXPECT_EQ(target(standard), "/dev/null") << "descriptor " << standard;

  // Only now does tamsel get its record. Closing the writer gives it end of input, so it can
  // finish and write o.json.
  const std::string versions = version_record("1.0", {{"web", "3"}});
  ASSERT_EQ(write(writer, versions.data(), versions.size()), static_cast<ssize_t>(versions.size()));
  close(writer);
  test_support::ProcessResult result = process.wait();
  EXPECT_TRUE(result.exited && result.status == 0);
  EXPECT_EQ(read_file(path("o.json")), R"({"platform version":"1.0","system types":{"web":{"version":"3.14"}}})");
}

// --- Memory -------------------------------------------------------------------------------

// A long string makes yajl grow its buffers while the address space runs out. Whichever block
// fails, tamsel must end with its one line and status 1, never by a signal with nothing said.
TEST_F(Tamsel, EndsWithItsLineWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under these limits";
#endif
  std::string text;
  while (text.size() < (2u << 20)) text += "ab\\n";
  const std::string stables = R"({"system types": {"web": {"majors": {"3": {"stable": ")" + text + R"("}}}}})";
  write_file(path("v.bin"), version_record("1.0", {{"web", "3"}}));
  write_file(path("s.json"), stables);
  // The 25 limits run from 20 to 44 MiB and are given to ulimit in KiB, so the failing allocation
  // lands at different places in different runs.
  for (int mebibytes = 20; mebibytes <= 44; mebibytes++) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
    std::filesystem::remove(path("o.json"));
    // The shell sets the limit and becomes tamsel.
    ToolRun run = tool_runs::run({"/bin/sh", "-c", "ulimit -v \"$1\" && exec \"$2\" v.bin s.json o.json", "sh",
                                  std::to_string(mebibytes * 1024), TAMSEL_PATH},
                                 dir.path());
    // The ASSERT stops the loop at the first run ended by a signal, since its status then holds
    // the signal number.
    ASSERT_TRUE(run.result.exited) << "signal " << run.result.status;
    EXPECT_EQ(run.result.out, "");
    // Under a large enough limit the whole output appears. The escape read as a newline is written
    // back as \n, so the string comes out as it went in.
    if (run.status() == 0) {
      EXPECT_EQ(run.result.err, "");
      EXPECT_EQ(read_file(path("o.json")),
                R"({"platform version":"1.0","system types":{"web":{"version":"3.)" + text + R"("}}})");
    } else {
      EXPECT_EQ(run.status(), 1);
      EXPECT_EQ(run.result.err, run.prefix + "Out of memory\n");
    }
  }
}

// Only extractor's image must be a file: tamsel reads each of its inputs from a pipe as well, as
// "tamsel v.bin <(cat s.json) o.json" gives it one.
TEST_F(Tamsel, ReadsEachInputFromAPipe) {
  const std::string versions = version_record("1.0", {{"web", "3"}});
  write_file(path("v.bin"), versions);
  write_file(path("s.json"), kWebStables);
  struct Case {
    std::vector<std::string> arguments;
    std::string piped;
  } cases[] = {{{"/dev/fd/0", "s.json", "o.json"}, versions}, {{"v.bin", "/dev/fd/0", "o.json"}, kWebStables}};
  for (const Case& c : cases) {
    std::filesystem::remove(path("o.json"));
    test_support::ProcessOptions options;
    options.cwd = dir.path();
    options.stdin_data = c.piped;
    // A run that never ends is stopped after 10 seconds and shows as timed_out.
    options.timeout_seconds = 10;
    std::vector<std::string> argv = {TAMSEL_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    test_support::ProcessResult result = test_support::run_process(argv, options);
    EXPECT_FALSE(result.timed_out) << c.arguments[0];
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
    EXPECT_EQ(read_file(path("o.json")), R"({"platform version":"1.0","system types":{"web":{"version":"3.14"}}})");
  }
}

// --- Start-up environments ----------------------------------------------------------------

struct StartUpCase {
  const char* label;
  std::string stables;  // written to s.json; v.bin holds web at 3
  tool_runs::StartUp start_up;
  int status;       // as ToolRun::status()
  std::string err;  // with "%P"
  // Everything on disk afterwards besides the inputs ("stdout": standard output's file), each
  // content cut to the file-size limit.
  std::map<std::string, std::string> files;
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.label; }

class TamselStartUp : public ::testing::TestWithParam<StartUpCase> {};

const std::string kResolved = R"({"platform version":"1.0","system types":{"web":{"version":"3.14"}}})";
// The colon after the key is left out, so the parser fails at the "{" that follows it.
const std::string kSyntaxError = R"({"system types" {}})";
const std::string kStablesFailed = "%PUnable to load stable data: invalid json, not a node start\n";

// A closed standard descriptor is used as if it were closed, a failed write is a failure, and an
// inherited disposition is left alone: each run ends with its status and its line, and leaves on
// disk only what it wrote.
TEST_P(TamselStartUp, FailsOnlyWhatItCannotDo) {
  const StartUpCase& c = GetParam();
  test_support::TempDir dir;
  write_file(dir.file("v.bin"), version_record("1.0", {{"web", "3"}}));
  write_file(dir.file("s.json"), c.stables);
  // run_started waits at most 10 seconds. result.out stays empty, since standard output goes to a
  // file or nowhere.
  ToolRun run = tool_runs::run_started({TAMSEL_PATH, "v.bin", "s.json", "o.json"}, dir.path(), c.start_up);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), c.status);
  EXPECT_EQ(run.result.err, tool_runs::with_prefix(c.err, run.prefix));
  // The file-size limit doubles as the cut: with no limit it is RLIM_INFINITY, and nothing is cut.
  tool_runs::expect_files(dir.path(), {"v.bin", "s.json"}, c.files, run.prefix, c.start_up.file_size_limit);
}

// With standard output closed there is no "stdout" file. With standard error closed the failure
// line is lost, and the empty "stdout" shows it did not go there. kResolved is longer than 40
// bytes, so the write fails with EFBIG and status 1, not death by SIGXFSZ, and o.json keeps its
// first 40 bytes. /dev/full is absolute and opened without O_CREAT, so no file appears.
INSTANTIATE_TEST_SUITE_P(
    Table, TamselStartUp,
    ::testing::Values(
        StartUpCase{"InputClosed", kWebStables, {.close_stdin = true}, 0, "", {{"stdout", ""}, {"o.json", kResolved}}},
        StartUpCase{"OutputClosed", kWebStables, {.close_stdout = true}, 0, "", {{"o.json", kResolved}}},
        // yajl's own text cannot be written; the failure is still told.
        StartUpCase{"OutputClosedSyntaxError", kSyntaxError, {.close_stdout = true}, 1, kStablesFailed, {}},
        StartUpCase{"FullOutputSyntaxError", kSyntaxError, {.out_path = "/dev/full", .out_flags = O_WRONLY}, 1,
                    kStablesFailed, {}},
        StartUpCase{"ErrorClosed", kWebStables, {.close_stderr = true}, 0, "", {{"stdout", ""}, {"o.json", kResolved}}},
        // The message goes nowhere, and into no file.
        StartUpCase{"ErrorClosedFailure", R"({"system types": {}})", {.close_stderr = true}, 1, "", {{"stdout", ""}}},
        StartUpCase{"FileSizeLimit", kWebStables, {.file_size_limit = 40}, 1,
                    "%PUnable to produce version: File too large\n", {{"stdout", ""}, {"o.json", kResolved}}},
        StartUpCase{"SigintIgnored", kWebStables, {.ignore_sigint = true}, 0, "",
                    {{"stdout", ""}, {"o.json", kResolved}}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Slow readers -------------------------------------------------------------------------

// What a run leaves for slow readers of a full, non-blocking standard output and standard error
// (tool_runs::run_read_slowly): every byte, however often the pipe is full.
struct SlowReaderCase {
  const char* label;
  std::vector<std::string> arguments;  // after "./tamsel"
  std::string stables;                 // written to s.json; v.bin holds web at 3
  bool shared;                         // standard error on standard output's open file (2>&1)
  int status;
  std::string out;  // with "%P"
  std::string err;  // with "%P"
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) { *os << c.label; }

class TamselSlowReaders : public ::testing::TestWithParam<SlowReaderCase> {};

TEST_P(TamselSlowReaders, GetEveryByte) {
  const SlowReaderCase& c = GetParam();
  test_support::TempDir dir;
  write_file(dir.file("v.bin"), version_record("1.0", {{"web", "3"}}));
  write_file(dir.file("s.json"), c.stables);
  // The link is named tamsel, so usage echoes read "./tamsel" whatever the build path.
  ASSERT_EQ(symlink(TAMSEL_PATH, dir.file("tamsel").c_str()), 0);
  std::vector<std::string> argv = {"./tamsel"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run_read_slowly(argv, dir.path(), c.shared);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), c.status);
  EXPECT_EQ(run.result.out, tool_runs::with_prefix(c.out, run.prefix));
  EXPECT_EQ(run.result.err, tool_runs::with_prefix(c.err, run.prefix));
}

const std::vector<std::string> kFiles = {"v.bin", "s.json", "o.json"};
// yajl's verbose text for kSyntaxError, printed on standard output.
const std::string kColonMissing =
    "parse error: object key and value must be separated by a colon (':')\n"
    "                       \n"
    "                     (right here) ------^\n\n";
// " ./tamsel v.bin s.json" is 22 characters, so the caret stands at column 23, where the output
// path would begin.
const std::string kWithoutOutput = report("path 'output' requires an argument, but no argument is available",
                                          " ./tamsel v.bin s.json", "                       ^");

// With separate pipes, yajl's text goes to standard output and tamsel's line to standard error.
// With a shared pipe, both arrive on standard output in that order, and standard error stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Table, TamselSlowReaders,
    ::testing::Values(
        SlowReaderCase{"YajlTextAndFailureLine", kFiles, kSyntaxError, false, 1, kColonMissing, kStablesFailed},
        SlowReaderCase{"FailureLine", kFiles, R"({"system types": {}})", false, 1, "",
                       "%PSystem type 'web' has no stables\n"},
        SlowReaderCase{"UsageEcho", {"v.bin", "s.json"}, kWebStables, false, 1, "", kWithoutOutput},
        // yajl's text leaves before the failure line, though standard output is held in blocks.
        SlowReaderCase{"SharedYajlTextAndFailureLine", kFiles, kSyntaxError, true, 1, kColonMissing + kStablesFailed,
                       ""},
        SlowReaderCase{"SharedUsageEcho", {"v.bin", "s.json"}, kWebStables, true, 1, kWithoutOutput, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// --- With extractor ----------------------------------------------------------------------

TEST_F(Tamsel, ResolvesWhatExtractorWritesFromAnArchive) {
  // The fixture generator makes an archive with platform 7.1, web at 3, db at 2 and one data file.
  tool_runs::make_image(path("a.img"), {"--platform", "7.1", "--system", "web=3", "--system", "db=2",
                                        "--data", "bin/app=hello"});
  // extractor's version operation writes the image's version record to v.bin for tamsel to read.
  ToolRun version = tool_runs::run({EXTRACTOR_PATH, "version", "v.bin", "a.img"}, dir.path());
  ASSERT_EQ(version.status(), 0) << version.result.err;
  write_file(path("s.json"),
             R"({"system types": {"web": {"majors": {"3": {"stable": "14"}}}, "db": {"majors": {"2": {"stable": "8"}}}}})");
  ToolRun run = tamsel({"v.bin", "s.json", "o.json"});
  EXPECT_EQ(run.status(), 0) << run.result.err;
  // db sorts before web. "2.8" and "3.14" each join the record's major to its stable.
  EXPECT_EQ(read_file(path("o.json")),
            R"({"platform version":"7.1","system types":{"db":{"version":"2.8"},"web":{"version":"3.14"}}})");
}

// ldd lists libyajl only when the program loads it as a shared library, which this test requires.
TEST(TamselProgram, LinksTheJsonLibrary) {
  std::string libraries = tool_runs::linked_libraries(TAMSEL_PATH);
  EXPECT_NE(libraries.find("libyajl"), std::string::npos) << libraries;
}

}  // namespace
