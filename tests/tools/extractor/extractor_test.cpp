// extractor as a process on fixture archives: exact standard output and error, exit status, and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/command_line_report.h"
#include "support/subprocess.h"
#include "tools/support/record_bytes.h"
#include "tools/support/tool_runs.h"
#include "tools/support/tool_usage.h"

namespace {

using record_bytes::be32;
using record_bytes::fingerprint;
using record_bytes::index_record;
using record_bytes::text;
using record_bytes::trailer;
using record_bytes::version_record;
using test_support::read_file;
using test_support::write_file;
using tool_runs::ToolRun;

const std::string& kUsage = tool_usage::kExtractorUsage;

// An image of one file: header for platform 1.0 with web at 3, "hello" at 87, index at 92.
const std::string kHeader = version_record("1.0", {{"web", "3"}});

// Bytes of an archive whose files are "hello" at 87 and whose index record is given as bytes.
std::string archive_with_index(const std::string& index, uint64_t tail = 0) {
  std::string head = kHeader + "hello";
  return head + index + trailer(head.size(), tail);
}

class Extractor : public ::testing::Test {
 protected:
  ToolRun extractor(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {EXTRACTOR_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tool_runs::run(argv, dir.path());
  }
  std::string path(const std::string& name) const { return dir.file(name); }

  test_support::TempDir dir;
};

// --- Command line ------------------------------------------------------------------------

using tool_runs::CommandLineCase;

std::string report(const std::string& message, const std::string& echo, const std::string& caret) {
  return test_support::parse_report(kUsage, message, echo, caret);
}

class ExtractorCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ExtractorCommandLine, ReportsAndExits) {
  tool_runs::expect_command_line(EXTRACTOR_PATH, "extractor", GetParam());
}

const char kImageMissing[] = "path 'image' requires an argument, but no argument is available";

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractorCommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kUsage},
        CommandLineCase{"Nothing", {}, 1,
                        report("choice 'operation' requires an argument, but no argument is available",
                               " ./extractor", "             ^")},
        CommandLineCase{"ListWithoutImage", {"list"}, 1,
                        report(kImageMissing, " ./extractor list", "                  ^")},
        CommandLineCase{"ExtractOutputIsNotTheImage", {"extract", "out"}, 1,
                        report(kImageMissing, " ./extractor extract out", "                         ^")},
        CommandLineCase{"ExtractWithoutOutput", {"extract"}, 1,
                        report("path 'output' requires an argument, but no argument is available",
                               " ./extractor extract", "                     ^")},
        CommandLineCase{"UnknownOperation", {"show", "a.img"}, 1,
                        report("invalid value for choice 'operation'", " ./extractor show a.img",
                               "                  ^")},
        CommandLineCase{"Superfluous", {"list", "a.img", "x"}, 1,
                        report("superfluous command line argument(s)", " ./extractor list a.img x",
                               "                        ^")},
        // The echo shows control characters, C1 (U+009B) among them, as escapes; the caret counts
        // the escapes' width. U+00A9 stays as it is, one column wide.
        CommandLineCase{"SuperfluousAfterControlBytes", {"list", "a\x1b[2J\rb\n\xc2\x9b\xc2\xa9", "x\\y"}, 1,
                        report("superfluous command line argument(s)",
                               " ./extractor list a\\033[2J\\rb\\n\\302\\233\xc2\xa9 x\\\\y",
                               "                                         ^")},
        CommandLineCase{"UnknownOperationWithControlBytes", {"\x1b[31mshow\x7f", "a.img"}, 1,
                        report("invalid value for choice 'operation'", " ./extractor \\033[31mshow\\177 a.img",
                               "                              ^")}),
    [](const auto& info) { return std::string(info.param.label); });

// --- An image of one file ----------------------------------------------------------------

class OneFileImage : public Extractor {
 protected:
  void SetUp() override {
    tool_runs::make_image(path("a.img"), {"--system", "web=3", "--data", "bin/app=hello"});
    ASSERT_EQ(read_file(path("a.img")).size(), 203u);
  }
};

TEST_F(OneFileImage, ListPrintsOnePrefixedLine) {
  ToolRun run = extractor({"list", "a.img"});
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.out, run.prefix + "         5 bin/app\n");
  EXPECT_EQ(run.result.err, "");
}

TEST_F(OneFileImage, ReadWritesTheBytesAlone) {
  ToolRun run = extractor({"read", "bin/app", "a.img"});
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.out, "hello");
  EXPECT_EQ(run.result.err, "");
}

TEST_F(OneFileImage, ReadOfAnUnknownName) {
  for (const char* name : {"bin/ap", "Bin/app", "bin/app/", ""}) {
    ToolRun run = extractor({"read", name, "a.img"});
    EXPECT_EQ(run.status(), 1) << name;
    EXPECT_EQ(run.result.err, run.prefix + "Unable to extract file '" + name + "'\n");
    EXPECT_EQ(run.result.out, "");
  }
}

TEST_F(OneFileImage, ExtractCreatesTheTreeAndOverwritesOnASecondRun) {
  ToolRun first = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(first.status(), 0);
  EXPECT_EQ(first.result.out + first.result.err, "");
  EXPECT_EQ(tool_runs::tree(path("out")), (std::set<std::string>{"bin/", "bin/app"}));
  EXPECT_EQ(read_file(path("out/bin/app")), "hello");

  write_file(path("out/bin/app"), "a longer text that must not survive");
  ToolRun second = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(second.status(), 0);
  EXPECT_EQ(read_file(path("out/bin/app")), "hello");
}

TEST_F(OneFileImage, VersionWritesTheHeader) {
  ToolRun run = extractor({"version", "v.bin", "a.img"});
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.out + run.result.err, "");
  EXPECT_EQ(read_file(path("v.bin")), kHeader);
}

TEST_F(OneFileImage, OutputThatCannotBeOpened) {
  ToolRun version = extractor({"version", "missing/v.bin", "a.img"});
  EXPECT_EQ(version.status(), 1);
  EXPECT_EQ(version.result.err, version.prefix + "Unable to open 'missing/v.bin' for writing\n");

  // The output directory is a file, so no directory can be made below it.
  write_file(path("out"), "");
  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 1);
  EXPECT_EQ(extract.result.err, extract.prefix + "Unable to open 'out/bin/app' for writing\n");
}

// Output that the system refuses: the run fails with its own message instead of exiting 0.
TEST_F(OneFileImage, WriteFailuresAreFailures) {
  ToolRun version = extractor({"version", "/dev/full", "a.img"});
  EXPECT_EQ(version.status(), 1);
  EXPECT_EQ(version.result.err, version.prefix + "Unable to write versions, No space left on device\n");

  ToolRun to_full = tool_runs::run_shell("exec \"$1\" read bin/app a.img > /dev/full", {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(to_full.status(), 1);
  EXPECT_EQ(to_full.result.err, to_full.prefix + "Unable to extract file 'bin/app'\n");

  ToolRun list = tool_runs::run_shell("exec \"$1\" list a.img > /dev/full", {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(list.status(), 1);
  EXPECT_EQ(list.result.err, list.prefix + "Unable to list files, No space left on device\n");
}

// A listing that fills the output buffer fails while it is written, not only at the end.
TEST_F(Extractor, LongListingToAFullDeviceFails) {
  std::vector<std::string> options;
  for (int i = 0; i < 500; i++) options.insert(options.end(), {"--data", "file" + std::to_string(i) + "=x"});
  tool_runs::make_image(path("a.img"), options);
  ToolRun run = tool_runs::run_shell("exec \"$1\" list a.img > /dev/full", {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to list files, No space left on device\n");
}

TEST_F(Extractor, ExtractOfAFileLargerThanTheFileSizeLimitFails) {
  write_file(path("big.src"), std::string(100000, 'b'));
  tool_runs::make_image(path("a.img"), {"--data", "a=small", "--file", "big=" + path("big.src")});
  // One block of 512 bytes; the signal is ignored so that the write fails with EFBIG instead.
  ToolRun run = tool_runs::run_shell("ulimit -f 1; trap '' XFSZ; exec \"$1\" extract out a.img",
                                 {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to extract file 'big'\n");
  EXPECT_EQ(read_file(path("out/a")), "small");
}

// --- Listing, reading and extracting larger archives -------------------------------------

TEST_F(Extractor, ListIsInBytewisePathOrder) {
  tool_runs::make_image(path("a.img"), {"--data", "z=1", "--data", "a/b=22", "--data", "M=333",
                                        // Listing reads no file bytes, so a size need not fit.
                                        "--entry", "huge=1:12345678901", "--entry", "a=1:1234567890"});
  ToolRun run = extractor({"list", "a.img"});
  EXPECT_EQ(run.status(), 0);
  const std::string& p = run.prefix;
  EXPECT_EQ(run.result.out, p + "         3 M\n" +
                                p + "1234567890 a\n" +
                                p + "         2 a/b\n" +
                                p + "12345678901 huge\n" +
                                p + "         1 z\n");
  EXPECT_EQ(run.result.err, "");
}

// Bytes of every value, longer than any copy piece, with no repeat at a power of two.
std::string binary_content(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

class NestedArchive : public Extractor {
 protected:
  void SetUp() override {
    write_file(path("large.src"), large);
    tool_runs::make_image(path("a.img"),
                          {"--data", "top=T", "--file", "deep/er/still/large.bin=" + path("large.src"),
                           "--data", "deep/er/one=1", "--data", "deep/two=22"});
  }
  const std::string large = binary_content(1000003);
};

TEST_F(NestedArchive, ExtractWritesEveryFileByteForByte) {
  ToolRun run = extractor({"extract", "out/sub", "a.img"});
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.out + run.result.err, "");
  EXPECT_EQ(tool_runs::tree(path("out")),
            (std::set<std::string>{"sub/", "sub/top", "sub/deep/", "sub/deep/two", "sub/deep/er/",
                                   "sub/deep/er/one", "sub/deep/er/still/", "sub/deep/er/still/large.bin"}));
  EXPECT_EQ(read_file(path("out/sub/deep/er/still/large.bin")), large);
  EXPECT_EQ(read_file(path("out/sub/deep/er/one")), "1");
  EXPECT_EQ(read_file(path("out/sub/deep/two")), "22");
  EXPECT_EQ(read_file(path("out/sub/top")), "T");
}

TEST_F(NestedArchive, ReadWritesALargeBinaryFileUnchanged) {
  ToolRun run = extractor({"read", "deep/er/still/large.bin", "a.img"});
  EXPECT_EQ(run.status(), 0);
  EXPECT_TRUE(run.result.out == large) << "read " << run.result.out.size() << " bytes";
  EXPECT_EQ(run.result.err, "");
}

// A file that starts on a page of the image and one that does not are copied in different
// ways; each must arrive whole, extracted, read into a file alike and read onto the end of a file
// (which the kernel's own copies refuse after they began).
TEST_F(Extractor, FilesOnAndOffAPageCopyWhole) {
  const std::string content = binary_content(700000);
  const uint64_t start = 4096;
  struct Case {
    const char* name;
    uint64_t skip;  // bytes of content before the file's first one
  };
  const Case cases[] = {{"on-a-page", 0},          {"one-byte-off", 1},
                        {"off-a-page", 517},       {"on-the-next-page", 4096},
                        {"short-off-a-page", 699900}};
  std::vector<record_bytes::IndexEntry> entries;
  for (const Case& c : cases) entries.push_back({c.name, start + c.skip, content.size() - c.skip});
  const std::string head = kHeader + std::string(start - kHeader.size(), '\0') + content;
  write_file(path("a.img"), head + index_record(entries) + trailer(head.size()));

  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 0) << extract.result.err;
  for (const Case& c : cases) {
    const std::string expected = content.substr(c.skip);
    EXPECT_TRUE(read_file(path(std::string("out/") + c.name)) == expected) << c.name;
    ToolRun read = tool_runs::run_shell("exec \"$1\" read \"$2\" a.img > read.out", {EXTRACTOR_PATH, c.name},
                                        dir.path());
    EXPECT_EQ(read.status(), 0) << c.name;
    EXPECT_TRUE(read_file(path("read.out")) == expected) << c.name;

    write_file(path("appended.out"), "before\n");
    ToolRun append = tool_runs::run_shell("exec \"$1\" read \"$2\" a.img >> appended.out", {EXTRACTOR_PATH, c.name},
                                          dir.path());
    EXPECT_EQ(append.status(), 0) << c.name;
    EXPECT_TRUE(read_file(path("appended.out")) == "before\n" + expected) << c.name;
  }
}

TEST_F(Extractor, EmptyIndexWritesNothing) {
  tool_runs::make_image(path("a.img"), {"--system", "web=3"});
  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 0);
  EXPECT_EQ(extract.result.out + extract.result.err, "");
  EXPECT_FALSE(std::filesystem::exists(path("out")));

  ToolRun list = extractor({"list", "a.img"});
  EXPECT_EQ(list.status(), 0);
  EXPECT_EQ(list.result.out + list.result.err, "");
}

TEST_F(Extractor, FilesBeyondTheEndOfTheArchive) {
  // "hello" lies at 87 and the index right after it, so 90 + 1000 runs past the end.
  tool_runs::make_image(path("a.img"),
                        {"--data", "a=hello", "--entry", "b=100000:10", "--entry", "c=90:1000"});
  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 1);
  EXPECT_EQ(extract.result.err, extract.prefix + "Unable to extract file 'b'\n");
  EXPECT_EQ(read_file(path("out/a")), "hello");

  for (const char* name : {"b", "c"}) {
    ToolRun run = extractor({"read", name, "a.img"});
    EXPECT_EQ(run.status(), 1) << name;
    EXPECT_EQ(run.result.err, run.prefix + "Unable to extract file '" + name + "'\n");
  }
}

// --- Names that would leave the output directory -----------------------------------------

struct UnsafeCase {
  const char* label;
  std::string name;  // "@" stands for the test's own directory
  bool after_safe;   // sorts after "+safe", which is then extracted first
};

void PrintTo(const UnsafeCase& c, std::ostream* os) { *os << c.label; }

class UnsafeNames : public ::testing::TestWithParam<UnsafeCase> {};

TEST_P(UnsafeNames, AreRefusedWithNothingWrittenOutsideTheOutput) {
  const UnsafeCase& c = GetParam();
  test_support::TempDir dir;
  std::string name = c.name;
  if (name.front() == '@') name = dir.path() + name.substr(1);
  tool_runs::make_image(dir.file("a.img"), {"--data", "+safe=fine", "--data", name + "=bad"});
  ToolRun run = tool_runs::run({EXTRACTOR_PATH, "extract", "out", "a.img"}, dir.path());
  EXPECT_EQ(run.status(), 1);
  // The message doubles a backslash, as it shows every name.
  std::string shown;
  for (char byte : name) shown += byte == '\\' ? std::string("\\\\") : std::string(1, byte);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to extract file '" + shown + "'\n");
  std::set<std::string> expected = {"a.img"};
  if (c.after_safe) expected.insert({"out/", "out/+safe"});
  EXPECT_EQ(tool_runs::tree(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnsafeNames,
    ::testing::Values(UnsafeCase{"Parent", "../x", true},
                      UnsafeCase{"ParentOnly", "..", true},
                      UnsafeCase{"ParentAfterDirectory", "a/../../x", true},
                      UnsafeCase{"ParentThatStaysInside", "a/../x", true},
                      UnsafeCase{"ParentAtTheEnd", "a/..", true},
                      UnsafeCase{"Absolute", "@/x", true},
                      UnsafeCase{"Backslash", "\\x", true},
                      UnsafeCase{"Empty", "", false},
                      UnsafeCase{"Dot", ".", true},
                      UnsafeCase{"DotSlash", "./", true},
                      UnsafeCase{"DotsAndEmptyComponents", ".//./.", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Extractor, NamesWithDotsThatStayInside) {
  tool_runs::make_image(path("a.img"), {"--data", "./a=1", "--data", "b/./c=2", "--data", "..d=3",
                                        "--data", "e../f=4"});
  ToolRun run = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(run.status(), 0) << run.result.err;
  EXPECT_EQ(tool_runs::tree(path("out")),
            (std::set<std::string>{"a", "b/", "b/c", "..d", "e../", "e../f"}));
}

// --- What already exists in the output directory ----------------------------------------

struct ExistingCase {
  const char* label;
  const char* entry;    // archived between "a" (written first) and "z"
  const char* prepare;  // shell commands run in the test directory beforehand
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.label; }

class ExistingInTheOutput : public ::testing::TestWithParam<ExistingCase> {};

// Nothing that is already in the output leads a file outside it or blocks: the entry is refused
// as a file that cannot be opened, the files before it stay, and nothing outside changes.
TEST_P(ExistingInTheOutput, IsNeitherFollowedNorWaitedFor) {
  const ExistingCase& c = GetParam();
  test_support::TempDir dir;
  tool_runs::make_image(dir.file("a.img"),
                        {"--data", "a=first", "--data", std::string(c.entry) + "=bad", "--data", "z=last"});
  ToolRun prepare = tool_runs::run_shell(std::string("mkdir -p out outside && echo precious > victim && ") + c.prepare,
                                         {}, dir.path());
  ASSERT_EQ(prepare.status(), 0) << prepare.result.err;
  std::set<std::string> before = tool_runs::tree(dir.path());

  ToolRun run = tool_runs::run({EXTRACTOR_PATH, "extract", "out", "a.img"}, dir.path(), 10);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to open 'out/" + c.entry + "' for writing\n");
  EXPECT_EQ(read_file(dir.file("out/a")), "first");
  before.insert("out/a");
  EXPECT_EQ(tool_runs::tree(dir.path()), before);
  EXPECT_EQ(read_file(dir.file("victim")), "precious\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExistingInTheOutput,
    ::testing::Values(ExistingCase{"LinkToADirectoryOutside", "link/x", "ln -s ../outside out/link"},
                      ExistingCase{"LinkToAFile", "f", "ln -s ../victim out/f"},
                      ExistingCase{"LinkToAFileInADirectory", "d/f", "mkdir out/d && ln -s ../../victim out/d/f"},
                      ExistingCase{"DanglingLink", "f", "ln -s ../outside/new out/f"},
                      ExistingCase{"DanglingLinkAsDirectory", "link/x", "ln -s ../outside/new out/link"},
                      ExistingCase{"Fifo", "f", "mkfifo out/f"},
                      ExistingCase{"LinkInTheMiddle", "m/link/x",
                                   "mkdir out/m && ln -s ../../outside out/m/link"},
                      ExistingCase{"FileWhereADirectoryGoes", "m/x", "echo file > out/m"},
                      ExistingCase{"DirectoryWhereAFileGoes", "f", "mkdir out/f"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Extractor, OutputDirectoryThatIsALinkOrEmptyIsUsed) {
  tool_runs::make_image(path("a.img"), {"--data", "bin/app=hello"});
  std::filesystem::create_directory(path("real"));
  std::filesystem::create_directory_symlink("real", path("out"));
  ToolRun run = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(run.status(), 0) << run.result.err;
  EXPECT_EQ(read_file(path("real/bin/app")), "hello");

  // An empty output directory is the working directory.
  ToolRun empty = extractor({"extract", "", "a.img"});
  EXPECT_EQ(empty.status(), 0) << empty.result.err;
  EXPECT_EQ(read_file(path("bin/app")), "hello");
}

// Files come in path order; deep paths, and paths with empty and "." components, still reach
// the directories they share with the files before them.
TEST_F(Extractor, DirectoriesSharedBetweenFiles) {
  std::string deep;
  for (int i = 0; i < 100; i++) deep += "d/";
  std::vector<std::string> names = {deep + "x", deep.substr(0, 160) + "y", deep.substr(0, 180) + "e/w",
                                    deep.substr(0, 20) + "v", "p/./q//r", "p/q/s", "p/t", "u"};
  std::vector<std::string> options;
  for (const std::string& name : names) options.insert(options.end(), {"--data", name + "=" + name});
  tool_runs::make_image(path("a.img"), options);
  ToolRun run = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(run.status(), 0) << run.result.err;
  for (const std::string& name : names) EXPECT_EQ(read_file(path("out/" + name)), name);
}

// --- As an ordinary user -----------------------------------------------------------------

struct UnprivilegedCase {
  const char* label;
  const char* prepare;  // shell commands run as root in the test directory beforehand
  const char* output;
  std::vector<std::string> files;  // "name=content", archived and, on success, expected
  std::string err;                 // after the prefix; empty for a run that succeeds
};

void PrintTo(const UnprivilegedCase& c, std::ostream* os) { *os << c.label; }

class AsAnOrdinaryUser : public ::testing::TestWithParam<UnprivilegedCase> {};

// Directories on the way need only search permission, as with any walk by path; links below
// the output directory are still refused. Run as nobody, since root may search and read anything.
TEST_P(AsAnOrdinaryUser, NeedsOnlySearchPermissionOnTheWay) {
  const UnprivilegedCase& c = GetParam();
  const char* setpriv = "/usr/bin/setpriv";
  if (geteuid() != 0 || access(setpriv, X_OK) != 0) GTEST_SKIP() << "needs root and " << setpriv;
  test_support::TempDir dir;
  std::vector<std::string> options;
  for (const std::string& file : c.files) options.insert(options.end(), {"--data", file});
  tool_runs::make_image(dir.file("a.img"), options);
  ToolRun prepare = tool_runs::run_shell(std::string("chmod 0755 . && chmod 0644 a.img && ") + c.prepare, {},
                                         dir.path());
  ASSERT_EQ(prepare.status(), 0) << prepare.result.err;

  ToolRun run = tool_runs::run({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", EXTRACTOR_PATH,
                                "extract", c.output, "a.img"},
                               dir.path());
  if (c.err.empty()) {
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.result.err, "");
    for (const std::string& file : c.files) {
      size_t equals = file.find('=');
      EXPECT_EQ(read_file(dir.file(std::string(c.output) + "/" + file.substr(0, equals))), file.substr(equals + 1));
    }
  } else {
    EXPECT_EQ(run.status(), 1);
    EXPECT_EQ(run.result.err, run.prefix + c.err);
  }
  EXPECT_EQ(tool_runs::tree(dir.file("outside")), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, AsAnOrdinaryUser,
    ::testing::Values(
        UnprivilegedCase{"IntoADropBox", "mkdir outside drop && chmod 0333 drop", "drop",
                         {"bin/app=hello", "top=T"}, ""},
        UnprivilegedCase{"IntoAStickyDropBox", "mkdir outside drop && chmod 1733 drop", "drop",
                         {"bin/app=hello", "top=T"}, ""},
        UnprivilegedCase{"ThroughASearchOnlyDirectory",
                         "mkdir outside && mkdir -p out/locked/open && chmod 0777 out out/locked/open && "
                         "chmod 0111 out/locked",
                         "out", {"locked/open/f=x", "new/g=y"}, ""},
        UnprivilegedCase{"ThroughALink",
                         "mkdir outside out && chmod 0777 outside out && ln -s ../outside out/link", "out",
                         {"link/x=bad"}, "Unable to open 'out/link/x' for writing\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Under a limit of 16 descriptors the levels of a 30-level path cannot all be held; those that
// the file at hand does not need are let go and entered again for the files after it.
TEST_F(Extractor, DeepPathsUnderALowDescriptorLimit) {
  std::string deep;
  for (int i = 0; i < 30; i++) deep += "l" + std::to_string(i) + "/";
  // In path order: the deepest first, then files that share fewer and fewer of its levels.
  std::vector<std::string> names = {deep + "f", deep.substr(0, deep.find("l20/")) + "m/g",
                                    deep.substr(0, deep.find("l5/")) + "n", "z"};
  std::vector<std::string> options;
  for (const std::string& name : names) options.insert(options.end(), {"--data", name + "=" + name});
  tool_runs::make_image(path("a.img"), options);
  ToolRun run = tool_runs::run_shell("ulimit -n 16 && exec \"$1\" extract out a.img", {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.result.err, "");
  for (const std::string& name : names) EXPECT_EQ(read_file(path("out/" + name)), name);
}

// The pipe that copies a file of a page or more is made while the tree is shallow; a deeper file
// after it needs those descriptors for its directories, and the copies then do without it.
TEST_F(Extractor, CopyPipeGivesWayToDirectoriesUnderALowDescriptorLimit) {
  const std::string page_and_more = binary_content(5000);
  write_file(path("big.src"), page_and_more);
  tool_runs::make_image(path("a.img"), {"--file", "a=" + path("big.src"), "--file", "b/c/d/e/f=" + path("big.src")});
  for (int limit : {7, 8, 9, 16}) {
    std::filesystem::remove_all(path("out"));
    ToolRun run = tool_runs::run_shell("ulimit -n \"$2\" && exec \"$1\" extract out a.img",
                                       {EXTRACTOR_PATH, std::to_string(limit)}, dir.path());
    EXPECT_EQ(run.status(), 0) << "limit " << limit;
    EXPECT_EQ(run.result.err, "") << "limit " << limit;
    EXPECT_TRUE(read_file(path("out/a")) == page_and_more) << "limit " << limit;
    EXPECT_TRUE(read_file(path("out/b/c/d/e/f")) == page_and_more) << "limit " << limit;
  }
}

// --- Outputs that are the image itself ---------------------------------------------------

class OntoTheImage : public Extractor {
 protected:
  void SetUp() override {
    tool_runs::make_image(path("a.img"), {"--data", "a.img=overwritten", "--data", "h=overwritten"});
    image = read_file(path("a.img"));
  }
  void expect_refused(const ToolRun& run, const std::string& output) {
    EXPECT_EQ(run.status(), 1);
    EXPECT_EQ(run.result.err, run.prefix + "Unable to open '" + output + "' for writing\n");
    EXPECT_TRUE(read_file(path("a.img")) == image);
  }
  std::string image;
};

TEST_F(OntoTheImage, ExtractRefusesIt) {
  expect_refused(extractor({"extract", ".", "a.img"}), "./a.img");
  // Another name for the same file.
  std::filesystem::create_directory(path("out"));
  std::filesystem::create_hard_link(path("a.img"), path("out/h"));
  expect_refused(extractor({"extract", "out", "out/h"}), "out/h");
  // The first entry was written; the hard link is the image read.
  EXPECT_EQ(read_file(path("out/a.img")), "overwritten");
}

// Started with descriptors 0 to 2 closed, the image, the output directory and the refused hard
// link to the image would be 0, 1 and 2, and the refusal would be written over the image.
TEST_F(OntoTheImage, ExtractRefusesItWithTheStandardDescriptorsClosed) {
  std::filesystem::create_directory(path("out"));
  std::filesystem::create_hard_link(path("a.img"), path("out/h"));
  ToolRun run = tool_runs::run_shell("exec \"$1\" extract out out/h <&- >&- 2>&-", {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.out + run.result.err, "");
  EXPECT_TRUE(read_file(path("a.img")) == image);
  EXPECT_EQ(read_file(path("out/a.img")), "overwritten");
}

// The open itself refuses the image, whatever leads to it, before it truncates anything: the
// output's descriptor is checked, not its path, so no link can take the path's place in between.
TEST_F(OntoTheImage, VersionRefusesIt) {
  expect_refused(extractor({"version", "a.img", "a.img"}), "a.img");
  std::filesystem::create_symlink("a.img", path("link.img"));
  expect_refused(extractor({"version", "link.img", "a.img"}), "link.img");
  std::filesystem::create_hard_link(path("a.img"), path("hard.img"));
  expect_refused(extractor({"version", "hard.img", "a.img"}), "hard.img");
  std::filesystem::create_symlink("hard.img", path("link-to-hard.img"));
  expect_refused(extractor({"version", "link-to-hard.img", "a.img"}), "link-to-hard.img");
  std::filesystem::create_directory_symlink(".", path("here"));
  expect_refused(extractor({"version", "here/hard.img", "a.img"}), "here/hard.img");
}

// --- Start-up environments ----------------------------------------------------------------

struct StartUpCase {
  const char* label;
  std::vector<std::string> arguments;  // after the program
  tool_runs::StartUp start_up;
  int status;       // as ToolRun::status()
  std::string err;  // with "%P"
  // Everything on disk afterwards besides a.img ("stdout": standard output's file), each content
  // with "%P" and, under a file-size limit, cut to the limit.
  std::map<std::string, std::string> files;
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.label; }

class ExtractorStartUp : public ::testing::TestWithParam<StartUpCase> {};

const std::string kBig(5000, 'b');  // more than a page, so it is spliced to standard output
const std::string kListing = "%P      5000 big\n%P         5 bin/app\n";
constexpr rlim_t kFileSizeLimit = 40;  // below the listing, "big" and the version record

// A closed standard descriptor is used as if it were closed, a failed write is a failure, and an
// inherited disposition is left alone: each run ends with its status and its line, and leaves on
// disk only what it wrote.
TEST_P(ExtractorStartUp, FailsOnlyWhatItCannotDo) {
  const StartUpCase& c = GetParam();
  test_support::TempDir sources;
  write_file(sources.file("big"), kBig);
  test_support::TempDir dir;
  tool_runs::make_image(dir.file("a.img"),
                        {"--system", "web=3", "--data", "bin/app=hello", "--file", "big=" + sources.file("big")});
  const std::string image = read_file(dir.file("a.img"));

  std::vector<std::string> argv = {EXTRACTOR_PATH};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run_started(argv, dir.path(), c.start_up);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), c.status);
  EXPECT_EQ(run.result.err, tool_runs::with_prefix(c.err, run.prefix));
  tool_runs::expect_files(dir.path(), {"a.img"}, c.files, run.prefix, c.start_up.file_size_limit);
  EXPECT_TRUE(read_file(dir.file("a.img")) == image);
}

tool_runs::StartUp closed_input() { return {.close_stdin = true}; }
tool_runs::StartUp closed_output() { return {.close_stdout = true}; }
tool_runs::StartUp closed_error() { return {.close_stderr = true}; }
tool_runs::StartUp full_output() { return {.out_path = "/dev/full", .out_flags = O_WRONLY}; }
tool_runs::StartUp file_size_limit() { return {.file_size_limit = kFileSizeLimit}; }
tool_runs::StartUp sigint_ignored() { return {.ignore_sigint = true}; }
tool_runs::StartUp reader_gone() { return {.stdout_pipe_without_reader = true}; }

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractorStartUp,
    ::testing::Values(
        StartUpCase{"InputClosedList", {"list", "a.img"}, closed_input(), 0, "", {{"stdout", kListing}}},
        StartUpCase{"InputClosedVersion", {"version", "v.bin", "a.img"}, closed_input(), 0, "",
                    {{"stdout", ""}, {"v.bin", kHeader}}},
        StartUpCase{"OutputClosedList", {"list", "a.img"}, closed_output(), 1,
                    "%PUnable to list files, Bad file descriptor\n", {}},
        StartUpCase{"OutputClosedRead", {"read", "bin/app", "a.img"}, closed_output(), 1,
                    "%PUnable to extract file 'bin/app'\n", {}},
        StartUpCase{"OutputClosedReadSpliced", {"read", "big", "a.img"}, closed_output(), 1,
                    "%PUnable to extract file 'big'\n", {}},
        StartUpCase{"OutputClosedExtract", {"extract", "out", "a.img"}, closed_output(), 0, "",
                    {{"out/big", kBig}, {"out/bin/app", "hello"}}},
        StartUpCase{"OutputClosedVersion", {"version", "v.bin", "a.img"}, closed_output(), 0, "",
                    {{"v.bin", kHeader}}},
        StartUpCase{"ErrorClosedList", {"list", "a.img"}, closed_error(), 0, "", {{"stdout", kListing}}},
        // The message goes nowhere, and into no file.
        StartUpCase{"ErrorClosedFailure", {"read", "missing", "a.img"}, closed_error(), 1, "", {{"stdout", ""}}},
        StartUpCase{"FullOutputList", {"list", "a.img"}, full_output(), 1,
                    "%PUnable to list files, No space left on device\n", {}},
        StartUpCase{"FullOutputRead", {"read", "big", "a.img"}, full_output(), 1, "%PUnable to extract file 'big'\n",
                    {}},
        StartUpCase{"FileSizeLimitList", {"list", "a.img"}, file_size_limit(), 1,
                    "%PUnable to list files, File too large\n", {{"stdout", kListing}}},
        StartUpCase{"FileSizeLimitReadBelowIt", {"read", "bin/app", "a.img"}, file_size_limit(), 0, "",
                    {{"stdout", "hello"}}},
        StartUpCase{"FileSizeLimitRead", {"read", "big", "a.img"}, file_size_limit(), 1,
                    "%PUnable to extract file 'big'\n", {{"stdout", kBig}}},
        StartUpCase{"FileSizeLimitExtract", {"extract", "out", "a.img"}, file_size_limit(), 1,
                    "%PUnable to extract file 'big'\n", {{"stdout", ""}, {"out/big", kBig}}},
        StartUpCase{"FileSizeLimitVersion", {"version", "v.bin", "a.img"}, file_size_limit(), 1,
                    "%PUnable to write versions, File too large\n", {{"stdout", ""}, {"v.bin", kHeader}}},
        StartUpCase{"SigintIgnoredList", {"list", "a.img"}, sigint_ignored(), 0, "", {{"stdout", kListing}}},
        // A reader that went away ends the run as it ends any filter.
        StartUpCase{"ReaderGoneList", {"list", "a.img"}, reader_gone(), -1 - SIGPIPE, "", {}},
        StartUpCase{"ReaderGoneRead", {"read", "big", "a.img"}, reader_gone(), -1 - SIGPIPE, "", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Standard output on the image is refused before anything is written, as the image given as
// the output of extract or version is; where standard output is not written, it is left alone.
struct OutputOnTheImageCase {
  const char* label;
  std::vector<std::string> arguments;  // after the program
  int stdout_flags;                    // standard output opened on a.img so
  int status;
  std::string err;  // with "%P"
  std::map<std::string, std::string> files;  // on disk besides a.img and its hard link h
};

void PrintTo(const OutputOnTheImageCase& c, std::ostream* os) { *os << c.label; }

class OutputOnTheImage : public ::testing::TestWithParam<OutputOnTheImageCase> {};

TEST_P(OutputOnTheImage, IsRefusedBeforeAnythingIsWritten) {
  const OutputOnTheImageCase& c = GetParam();
  test_support::TempDir dir;
  tool_runs::make_image(dir.file("a.img"), {"--data", "a.img=overwritten", "--data", "bin/app=hello"});
  std::filesystem::create_hard_link(dir.file("a.img"), dir.file("h"));
  const std::string image = read_file(dir.file("a.img"));
  std::vector<std::string> argv = {EXTRACTOR_PATH};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run_started(argv, dir.path(), {.out_path = "a.img", .out_flags = c.stdout_flags});
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), c.status);
  EXPECT_EQ(run.result.err, tool_runs::with_prefix(c.err, run.prefix));
  EXPECT_TRUE(read_file(dir.file("a.img")) == image);
  tool_runs::expect_files(dir.path(), {"a.img", "h"}, c.files, run.prefix, UINT64_MAX);
}

constexpr int kAppending = O_WRONLY | O_APPEND;
constexpr int kReadWrite = O_RDWR;

INSTANTIATE_TEST_SUITE_P(
    Table, OutputOnTheImage,
    ::testing::Values(
        OutputOnTheImageCase{"ListAppending", {"list", "a.img"}, kAppending, 1,
                             "%PUnable to open 'a.img' for writing\n", {}},
        OutputOnTheImageCase{"ListReadWrite", {"list", "a.img"}, kReadWrite, 1,
                             "%PUnable to open 'a.img' for writing\n", {}},
        OutputOnTheImageCase{"ListThroughAHardLink", {"list", "h"}, kAppending, 1,
                             "%PUnable to open 'h' for writing\n", {}},
        OutputOnTheImageCase{"ReadAppending", {"read", "bin/app", "a.img"}, kAppending, 1,
                             "%PUnable to open 'a.img' for writing\n", {}},
        OutputOnTheImageCase{"ReadReadWrite", {"read", "bin/app", "a.img"}, kReadWrite, 1,
                             "%PUnable to open 'a.img' for writing\n", {}},
        OutputOnTheImageCase{"ReadThroughAHardLink", {"read", "bin/app", "h"}, kAppending, 1,
                             "%PUnable to open 'h' for writing\n", {}},
        OutputOnTheImageCase{"ExtractOntoItself", {"extract", ".", "a.img"}, kAppending, 1,
                             "%PUnable to open './a.img' for writing\n", {}},
        OutputOnTheImageCase{"ExtractElsewhere", {"extract", "out", "a.img"}, kAppending, 0, "",
                             {{"out/a.img", "overwritten"}, {"out/bin/app", "hello"}}},
        OutputOnTheImageCase{"VersionOntoItself", {"version", "h", "a.img"}, kAppending, 1,
                             "%PUnable to open 'h' for writing\n", {}},
        OutputOnTheImageCase{"VersionElsewhere", {"version", "v.bin", "a.img"}, kAppending, 0, "",
                             {{"v.bin", version_record("1.0", {})}}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Slow readers -------------------------------------------------------------------------

// What a run leaves for slow readers of a full, non-blocking standard output and standard error
// (tool_runs::run_read_slowly): every byte, however often the pipe is full.
struct SlowReaderCase {
  const char* label;
  std::vector<std::string> arguments;  // after "./extractor"
  bool shared;                         // standard error on standard output's open file (2>&1)
  int status;
  // With %P for the prefix, %B the 300,000-byte file, %S the file under a page, %L the whole
  // listing and %T the image from the cut file's offset on.
  std::string out;
  std::string err;
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) { *os << c.label; }

// text with each %<letter> that values holds replaced, in one pass: the values are not read again.
std::string expand(const std::string& text, const std::map<char, std::string>& values) {
  std::string result;
  for (size_t i = 0; i < text.size(); i++) {
    auto value = i + 1 < text.size() && text[i] == '%' ? values.find(text[i + 1]) : values.end();
    if (value != values.end()) {
      result += value->second;
      i++;
    } else {
      result += text[i];
    }
  }
  return result;
}

class ExtractorSlowReaders : public ::testing::TestWithParam<SlowReaderCase> {
 protected:
  // One archive for every row: making it takes most of a row's time.
  static void SetUpTestSuite() {
    dir = new test_support::TempDir;
    write_file(dir->file("blob"), big);
    // About 74 KB of listing: many writes, most of them into a full pipe.
    sizes = {{"big/blob.bin", big.size()}, {"small", small.size()}, {"cut", 1000000}};
    std::vector<std::string> options = {"--system", "web=3", "--file", "big/blob.bin=" + dir->file("blob"),
                                        "--data", "small=" + small};
    for (int i = 0; i < 1000; i++) {
      std::string name = "listing/entry-" + std::to_string(10000 + i) + std::string(34, 'x');
      options.insert(options.end(), {"--data", name + "=1"});
      sizes[name] = 1;
    }
    // From the big file on, past the end of the image.
    options.insert(options.end(), {"--entry", "cut=" + std::to_string(kHeader.size()) + ":1000000"});
    tool_runs::make_image(dir->file("a.img"), options);
    ASSERT_EQ(symlink(EXTRACTOR_PATH, dir->file("extractor").c_str()), 0);
  }
  static void TearDownTestSuite() { delete dir; }

  static inline test_support::TempDir* dir;
  static inline const std::string big = binary_content(300000);
  static inline const std::string small = std::string(3000, 's');
  static inline std::map<std::string, uint64_t> sizes;
};

TEST_P(ExtractorSlowReaders, GetEveryByte) {
  const SlowReaderCase& c = GetParam();
  std::vector<std::string> argv = {"./extractor"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run_read_slowly(argv, dir->path(), c.shared);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), c.status);
  std::string listing;
  for (const auto& [name, size] : sizes) {
    char number[24];
    snprintf(number, sizeof number, "%10llu ", static_cast<unsigned long long>(size));
    listing += run.prefix + number + name + "\n";
  }
  const std::map<char, std::string> values = {{'P', run.prefix}, {'B', big}, {'S', small}, {'L', listing},
                                              {'T', read_file(dir->file("a.img")).substr(kHeader.size())}};
  const std::string out = expand(c.out, values);
  const std::string err = expand(c.err, values);
  EXPECT_TRUE(run.result.out == out) << run.result.out.size() << " of " << out.size() << " bytes arrived";
  EXPECT_TRUE(run.result.err == err) << run.result.err.substr(0, 500);
}

const char kSuperfluous[] = "superfluous command line argument(s)";

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractorSlowReaders,
    ::testing::Values(
        SlowReaderCase{"ReadSpliced", {"read", "big/blob.bin", "a.img"}, false, 0, "%B", ""},
        SlowReaderCase{"ReadThroughTheBuffer", {"read", "small", "a.img"}, false, 0, "%S", ""},
        SlowReaderCase{"List", {"list", "a.img"}, false, 0, "%L", ""},
        SlowReaderCase{"FailureLine", {"read", "missing", "a.img"}, false, 1, "",
                       "%PUnable to extract file 'missing'\n"},
        SlowReaderCase{"ReadPastTheEnd", {"read", "cut", "a.img"}, false, 1, "%T",
                       "%PUnable to extract file 'cut'\n"},
        SlowReaderCase{"UsageEcho", {"list", "a.img", "x"}, false, 1, "",
                       report(kSuperfluous, " ./extractor list a.img x", "                        ^")},
        SlowReaderCase{"SharedReadPastTheEnd", {"read", "cut", "a.img"}, true, 1,
                       "%T%PUnable to extract file 'cut'\n", ""},
        SlowReaderCase{"SharedUsageEcho", {"list", "a.img", "x"}, true, 1,
                       report(kSuperfluous, " ./extractor list a.img x", "                        ^"), ""}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Entries that no read reaches --------------------------------------------------------

TEST_F(Extractor, EntryBeyondAnyOffsetFailsOnlyWhenRead) {
  tool_runs::make_image(path("a.img"), {"--system", "web=3", "--data", "a=hello",
                                        "--entry", "big=9223372036854775807:2", "--data", "c=see"});
  ToolRun list = extractor({"list", "a.img"});
  EXPECT_EQ(list.status(), 0);
  EXPECT_EQ(list.result.out, list.prefix + "         5 a\n" + list.prefix + "         2 big\n" +
                                 list.prefix + "         3 c\n");
  ToolRun version = extractor({"version", "v.bin", "a.img"});
  EXPECT_EQ(version.status(), 0);
  EXPECT_EQ(read_file(path("v.bin")), kHeader);
  ToolRun other = extractor({"read", "c", "a.img"});
  EXPECT_EQ(other.status(), 0);
  EXPECT_EQ(other.result.out, "see");

  ToolRun read = extractor({"read", "big", "a.img"});
  EXPECT_EQ(read.status(), 1);
  EXPECT_EQ(read.result.err, read.prefix + "Unable to extract file 'big'\n");
  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 1);
  EXPECT_EQ(extract.result.err, extract.prefix + "Unable to extract file 'big'\n");
  EXPECT_EQ(read_file(path("out/a")), "hello");
}

// An image of more than 4 GiB, sparse, with a file beyond 4 GiB.
TEST_F(Extractor, FileBeyondFourGibibytes) {
  const uint64_t far = (uint64_t{5} << 30) + 3;
  const std::string high = "bytes far out";
  std::string index = index_record({{"low", 87, 5}, {"high", far, high.size()}});
  {
    std::ofstream image(path("a.img"), std::ios::binary);
    image << kHeader << "hello";
    image.seekp(static_cast<std::streamoff>(far));
    image << high << index << trailer(far + high.size());
    ASSERT_TRUE(image.good());
  }
  struct stat info;
  ASSERT_EQ(stat(path("a.img").c_str(), &info), 0);
  ASSERT_GT(static_cast<uint64_t>(info.st_size), far);
  ASSERT_LT(static_cast<uint64_t>(info.st_blocks) * 512, uint64_t{1} << 20) << "the image is not sparse";

  ToolRun list = extractor({"list", "a.img"});
  EXPECT_EQ(list.status(), 0);
  EXPECT_EQ(list.result.out, list.prefix + "        13 high\n" + list.prefix + "         5 low\n");
  ToolRun read = extractor({"read", "high", "a.img"});
  EXPECT_EQ(read.status(), 0);
  EXPECT_EQ(read.result.out, high);
  ToolRun extract = extractor({"extract", "out", "a.img"});
  EXPECT_EQ(extract.status(), 0) << extract.result.err;
  EXPECT_EQ(read_file(path("out/high")), high);
  EXPECT_EQ(read_file(path("out/low")), "hello");
}

// --- Archives that cannot be opened ------------------------------------------------------

struct BrokenCase {
  const char* label;
  std::string bytes;
  std::string message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

class BrokenArchives : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArchives, FailWithTheReadersText) {
  const BrokenCase& c = GetParam();
  test_support::TempDir dir;
  write_file(dir.file("a.img"), c.bytes);
  for (const char* operation : {"list", "extract"}) {
    std::vector<std::string> argv = {EXTRACTOR_PATH, operation};
    if (std::string(operation) == "extract") argv.push_back("out");
    argv.push_back("a.img");
    ToolRun run = tool_runs::run(argv, dir.path());
    EXPECT_EQ(run.status(), 1) << operation;
    EXPECT_EQ(run.result.err, run.prefix + c.message + "\n") << operation;
    EXPECT_EQ(run.result.out, "") << operation;
  }
  EXPECT_EQ(tool_runs::tree(dir.path()), std::set<std::string>{"a.img"});
}

std::string changed_fingerprint() {
  std::string bytes = kHeader;
  bytes[0] = 'D';
  return bytes;
}

const std::string kHeaderFailed = "Unable to read archive header, ";
const std::string kIndexFailed = "Unable to read archive index, ";

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenArchives,
    ::testing::Values(
        BrokenCase{"HeaderEmpty", "", kHeaderFailed + "insufficient bytes to read fingerprint"},
        BrokenCase{"HeaderOtherFingerprint", changed_fingerprint(),
                   kHeaderFailed + "fingerprint mismatch in binary data"},
        BrokenCase{"HeaderFingerprintOnly", fingerprint, kHeaderFailed + "insufficient bytes to read uint32"},
        BrokenCase{"HeaderPlatformCut", fingerprint + be32(100) + "1.0",
                   kHeaderFailed + "insufficient data to read text"},
        BrokenCase{"HeaderKeyCut", fingerprint + text("1.0") + be32(1) + be32(1000) + "ab",
                   kHeaderFailed + "insufficient bytes to read entry key"},
        BrokenCase{"HeaderDuplicateSystemType", version_record("1.0", {{"web", "3"}, {"web", "4"}}),
                   kHeaderFailed + "duplicate key"},
        BrokenCase{"IndexOffsetBeyondTheEnd",
                   kHeader + "hello" + index_record({}) + trailer(100000),
                   kIndexFailed + "insufficient bytes to read fingerprint"},
        BrokenCase{"IndexOffsetAtTheData",
                   kHeader + "hello" + index_record({}) + trailer(87),
                   kIndexFailed + "fingerprint mismatch in binary data"},
        // The header starts with the same fingerprint; its next fields announce a huge key.
        BrokenCase{"IndexOffsetAtTheHeader",
                   kHeader + "hello" + index_record({}) + trailer(0),
                   kIndexFailed + "insufficient bytes to read entry key"},
        // Two entries announced; after the first, only two bytes of the trailer are left.
        BrokenCase{"IndexCountCut",
                   archive_with_index(fingerprint + be32(2) + text("a") + std::string("\0\1", 2), 1),
                   kIndexFailed + "insufficient bytes to read uint32"},
        // The key swallows the trailer's first four bytes, so the size runs out.
        BrokenCase{"IndexNumberCut", archive_with_index(fingerprint + be32(1) + be32(6) + "ab"),
                   kIndexFailed + "insufficient bytes to read int64"},
        BrokenCase{"IndexSizeZero", archive_with_index(index_record({{"a", 87, 0}})),
                   kIndexFailed + "illegal value for natural number"},
        BrokenCase{"IndexDuplicatePath", archive_with_index(index_record({{"a", 87, 5}, {"a", 87, 1}})),
                   kIndexFailed + "duplicate key"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Extractor, ImageThatCannotBeOpened) {
  ToolRun run = extractor({"list", "missing.img"});
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to open 'missing.img' for reading\n");
  EXPECT_EQ(run.result.out, "");
}

// A pipe cannot seek: reading on from wherever the stream stands would take wrong bytes. It is
// refused at the open, also while a writer holds bytes ready in it.
TEST_F(Extractor, ImageFromAPipeFails) {
  tool_runs::make_image(path("a.img"), {"--data", "bin/app=hello"});
  // Opened for reading and writing, the FIFO does not wait for a reader, so cat never hangs.
  ToolRun run = tool_runs::run_shell("mkfifo pipe && { cat a.img 1<> pipe & } && exec \"$1\" list pipe",
                                     {EXTRACTOR_PATH}, dir.path());
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to open 'pipe' for reading\n");
  EXPECT_EQ(run.result.out, "");
}

// Whatever the operation, an image that cannot be read at chosen offsets is refused at once, as
// one that cannot be opened, and nothing is written.
struct NotAFileCase {
  const char* label;
  void (*make)(const std::string& path);
};

struct OperationCase {
  const char* label;
  std::vector<std::string> arguments;  // before the image
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.label; }
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.label; }

class ImageThatIsNotAFile : public ::testing::TestWithParam<std::tuple<NotAFileCase, OperationCase>> {};

TEST_P(ImageThatIsNotAFile, IsRefusedWithoutWaiting) {
  const auto& [kind, operation] = GetParam();
  test_support::TempDir dir;
  kind.make(dir.file("a.img"));
  std::set<std::string> before = tool_runs::tree(dir.path());
  std::vector<std::string> argv = {EXTRACTOR_PATH};
  argv.insert(argv.end(), operation.arguments.begin(), operation.arguments.end());
  argv.push_back("a.img");
  ToolRun run = tool_runs::run_started(argv, dir.path(), {});
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.status(), 1);
  EXPECT_EQ(run.result.err, run.prefix + "Unable to open 'a.img' for reading\n");
  before.insert("stdout");
  EXPECT_EQ(tool_runs::tree(dir.path()), before);
  EXPECT_EQ(read_file(dir.file("stdout")), "");
}

void make_fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }

void make_directory(const std::string& path) {
  std::filesystem::create_directory(path);
  tool_runs::make_image(path + "/inside.img", {"--data", "bin/app=hello"});
}

void make_socket(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageThatIsNotAFile,
    ::testing::Combine(::testing::Values(NotAFileCase{"Fifo", make_fifo}, NotAFileCase{"Directory", make_directory},
                                         NotAFileCase{"Socket", make_socket}),
                       ::testing::Values(OperationCase{"List", {"list"}}, OperationCase{"Read", {"read", "bin/app"}},
                                         OperationCase{"Extract", {"extract", "out"}},
                                         OperationCase{"Version", {"version", "v.bin"}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + std::get<1>(info.param).label;
    });

// --- The version record ------------------------------------------------------------------

TEST_F(Extractor, VersionReencodesTheHeaderInKeyOrder) {
  struct Case {
    std::vector<std::string> systems;
    std::string expected;
  };
  const Case cases[] = {
      {{"db=2", "web=3"}, version_record("1.0", {{"db", "2"}, {"web", "3"}})},
      {{"web=3", "db=2", "api=10"}, version_record("1.0", {{"api", "10"}, {"db", "2"}, {"web", "3"}})},
      {{}, version_record("1.0", {})},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--data", "f=1"};
    for (const std::string& system : c.systems) options.insert(options.end(), {"--system", system});
    tool_runs::make_image(path("a.img"), options);
    ToolRun run = extractor({"version", "v.bin", "a.img"});
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(read_file(path("v.bin")), c.expected);
  }
}

TEST(ExtractorProgram, DoesNotLinkTheJsonLibrary) {
  std::string libraries = tool_runs::linked_libraries(EXTRACTOR_PATH);
  EXPECT_EQ(libraries.find("yajl"), std::string::npos) << libraries;
}

}  // namespace
