// The parsers' result records: layout, markers, pointers into argv, and that a parse writes only
// what it parses. The parses run in this process; the texts they print are covered by the
// process tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/image___extractor___parser.h"
#include "cli/image___tamsel___parser.h"
#include "cli/quorvel___korrin___parser.h"

namespace {

using KorrinRoot = quorvel___korrin___root_t;

// Members in byte order of the element names, whatever the grammar order.
static_assert(std::is_same_v<decltype(KorrinRoot::batch_set), uint32_t>);
// action is a plain uint32_t, so the cases write bare numbers into it, such as 2 for rename, and
// those numbers are checked against the enumerators below.
static_assert(std::is_same_v<decltype(KorrinRoot::action), uint32_t>);
static_assert(offsetof(KorrinRoot, batch_set) < offsetof(KorrinRoot, batch));
static_assert(offsetof(KorrinRoot, batch) < offsetof(KorrinRoot, action));
static_assert(offsetof(KorrinRoot, action) < offsetof(KorrinRoot, action_args));
static_assert(offsetof(KorrinRoot, action_args) < offsetof(KorrinRoot, socket));
static_assert(offsetof(KorrinRoot, socket) < offsetof(KorrinRoot, marker));
static_assert(offsetof(quorvel___korrin___root___socket_t, tcp_ip) <
              offsetof(quorvel___korrin___root___socket_t, tcp_port));
// new_name comes before old_name in the record, while the command line gives the old name first;
// RenameKeepsArgumentOrderNotMemberOrder relies on this to tell the two orders apart.
static_assert(offsetof(quorvel___korrin___root___action___rename_t, new_name) <
              offsetof(quorvel___korrin___root___action___rename_t, old_name));
static_assert(offsetof(quorvel___korrin___root___action___rename_t, old_name) <
              offsetof(quorvel___korrin___root___action___rename_t, marker));
// upload and replace both store image before stack_name, though their arguments give the stack
// name first, as the Replace and UploadWithEmptyArguments cases show.
static_assert(offsetof(quorvel___korrin___root___action___upload_t, image) <
              offsetof(quorvel___korrin___root___action___upload_t, stack_name));
static_assert(offsetof(quorvel___korrin___root___action___replace_t, image) <
              offsetof(quorvel___korrin___root___action___replace_t, stack_name));
// Records without elements are their marker alone; the socket has no marker.
static_assert(sizeof(quorvel___korrin___root_____batch_t) == 1);
static_assert(sizeof(quorvel___korrin___root___action___list_t) == 1);
static_assert(sizeof(quorvel___korrin___root___socket_t) == 2 * sizeof(const char*));
// Choice values are part of the record: the programs dispatch on the names, these numbers are
// what the parse cases below expect for each word.
static_assert(quorvel___korrin___root___action___delete == 0);
static_assert(quorvel___korrin___root___action___list == 1);
static_assert(quorvel___korrin___root___action___rename == 2);
static_assert(quorvel___korrin___root___action___replace == 3);
static_assert(quorvel___korrin___root___action___select == 4);
static_assert(quorvel___korrin___root___action___upload == 5);

using ExtractorRoot = image___extractor___root_t;
static_assert(std::is_same_v<decltype(ExtractorRoot::operation), uint32_t>);
// image precedes operation in the record, though on the command line it comes after the
// operation's own arguments.
static_assert(offsetof(ExtractorRoot, image) < offsetof(ExtractorRoot, operation));
static_assert(offsetof(ExtractorRoot, operation) < offsetof(ExtractorRoot, operation_args));
static_assert(offsetof(ExtractorRoot, operation_args) < offsetof(ExtractorRoot, marker));
static_assert(sizeof(image___extractor___root___operation___list_t) == 1);
static_assert(image___extractor___root___operation___extract == 0);
static_assert(image___extractor___root___operation___list == 1);
static_assert(image___extractor___root___operation___read == 2);
static_assert(image___extractor___root___operation___version == 3);

using TamselRoot = image___tamsel___root_t;
// The record holds data, output, version in that order, while the command line gives version,
// data, output; TamselStoresPointersInRecordOrder checks that each pointer lands in its own
// member.
static_assert(offsetof(TamselRoot, data) < offsetof(TamselRoot, output));
static_assert(offsetof(TamselRoot, output) < offsetof(TamselRoot, version));
static_assert(offsetof(TamselRoot, version) < offsetof(TamselRoot, marker));

// Storage the parser never wrote shows this byte.
constexpr unsigned char kUntouched = 0xA5;

struct KorrinCase {
  // Names the instantiated test and is what PrintTo shows, so it must be a valid and unique gtest
  // test name.
  const char* label;
  // Starts with the program name and holds no terminating null; its size is passed as argc.
  std::vector<const char*> argv;
  // Writes into a record of kUntouched bytes exactly what the parse must write.
  std::function<void(KorrinRoot&, const char* const* argv)> expect;
};

void PrintTo(const KorrinCase& c, std::ostream* os) { *os << c.label; }

class KorrinRecord : public ::testing::TestWithParam<KorrinCase> {};

// Comparing whole records byte for byte also shows that the members of the alternatives not
// chosen, an absent option's record and the padding were left alone.
TEST_P(KorrinRecord, HoldsWhatWasParsedAndNothingElse) {
  const KorrinCase& c = GetParam();
  KorrinRoot actual, expected;
  // Both records start as kUntouched bytes, so wherever neither expect nor the parser writes,
  // memcmp sees equal bytes.
  memset(&actual, kUntouched, sizeof actual);
  memset(&expected, kUntouched, sizeof expected);
  // expect receives the same argv the parser gets, so pointer members compare equal by address,
  // not only by text.
  c.expect(expected, c.argv.data());
  // A failing parse exits the process with status 1, so every case here must be a valid command
  // line.
  quorvel___korrin___do_parse(static_cast<int>(c.argv.size()), c.argv.data(), &actual);
  EXPECT_EQ(memcmp(&actual, &expected, sizeof actual), 0);
  EXPECT_EQ(actual.marker, '%');
}

// Every korrin case gives the address at argv[1] and the port at argv[2], and in every case here
// the root marker is '%'.
void fill_socket(KorrinRoot& r, const char* const* argv) {
  r.socket.tcp_ip = argv[1];
  r.socket.tcp_port = argv[2];
  r.marker = '%';
}

const KorrinCase kKorrinCases[] = {
    {"ListWithoutOption", {"korrin", "10.0.0.1", "7000", "list"},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       // Without --batch, batch_set is 0 and the batch record is never written, which the memcmp
       // confirms through its kUntouched byte.
       r.batch_set = 0;
       r.action = 1;
       r.action_args.list_args.marker = '%';
     }},
    {"BatchDelete", {"korrin", "10.0.0.1", "7000", "--batch", "delete", "web"},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       // --batch at argv[3] sets batch_set to 1 and marks the batch record; the action word then
       // sits at argv[4] and the stack name at argv[5].
       r.batch_set = 1;
       r.batch.marker = '%';
       r.action = 0;
       r.action_args.delete_args.stack_name = argv[5];
       r.action_args.delete_args.marker = '%';
     }},
    {"RenameKeepsArgumentOrderNotMemberOrder", {"korrin", "10.0.0.1", "7000", "rename", "a", "b"},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       r.batch_set = 0;
       r.action = 2;
       // Argument order decides the members: "a" at argv[4] goes to old_name and "b" at argv[5]
       // goes to new_name, although new_name comes first in the record.
       r.action_args.rename_args.old_name = argv[4];
       r.action_args.rename_args.new_name = argv[5];
       r.action_args.rename_args.marker = '%';
     }},
    {"Replace", {"korrin", "10.0.0.1", "7000", "--batch", "replace", "web", "web.img"},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       r.batch_set = 1;
       r.batch.marker = '%';
       r.action = 3;
       r.action_args.replace_args.stack_name = argv[5];
       r.action_args.replace_args.image = argv[6];
       r.action_args.replace_args.marker = '%';
     }},
    {"Select", {"korrin", "10.0.0.1", "7000", "select", "web"},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       r.batch_set = 0;
       r.action = 4;
       r.action_args.select_args.stack_name = argv[4];
       r.action_args.select_args.marker = '%';
     }},
    {"UploadWithEmptyArguments", {"korrin", "", "", "upload", "", ""},
     [](KorrinRoot& r, const char* const* argv) {
       fill_socket(r, argv);
       r.batch_set = 0;
       r.action = 5;
       r.action_args.upload_args.stack_name = argv[4];
       r.action_args.upload_args.image = argv[5];
       r.action_args.upload_args.marker = '%';
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, KorrinRecord, ::testing::ValuesIn(kKorrinCases),
                         [](const ::testing::TestParamInfo<KorrinCase>& info) { return info.param.label; });

TEST(ToolRecords, ExtractorWritesOnlyTheChosenAlternative) {
  // Only read_args of operation_args is written, so the bytes of the other alternatives that lie
  // beyond it must stay kUntouched.
  const char* argv[] = {"extractor", "read", "bin/app", "a.img"};
  ExtractorRoot actual, expected;
  memset(&actual, kUntouched, sizeof actual);
  memset(&expected, kUntouched, sizeof expected);
  expected.operation = 2;
  expected.operation_args.read_args.file = argv[2];
  expected.operation_args.read_args.marker = '%';
  // image is argv[3], the last argument, even though the record stores it before operation.
  expected.image = argv[3];
  expected.marker = '%';
  image___extractor___do_parse(4, argv, &actual);
  EXPECT_EQ(memcmp(&actual, &expected, sizeof actual), 0);
}

TEST(ToolRecords, TamselStoresPointersInRecordOrder) {
  const char* argv[] = {"tamsel", "v.bin", "data.json", "out.json"};
  TamselRoot actual, expected;
  memset(&actual, kUntouched, sizeof actual);
  memset(&expected, kUntouched, sizeof expected);
  // Pointers follow argument position, whatever the member order: version is argv[1], data is
  // argv[2] and output is argv[3].
  expected.version = argv[1];
  expected.data = argv[2];
  expected.output = argv[3];
  expected.marker = '%';
  image___tamsel___do_parse(4, argv, &actual);
  EXPECT_EQ(memcmp(&actual, &expected, sizeof actual), 0);
}

// argc 0 cannot be produced by exec on Linux (the kernel supplies an empty argv[0]), so it is
// only reachable in process.
TEST(NoArgumentsAtAll, EveryParserExitsWithOneLineAndNoUsage) {
  const char* argv[] = {nullptr};
  // The pattern is anchored at both ends, so standard error must be exactly this one line, with no
  // usage text or echo.
  const char* line = "^unable to parse arguments: no arguments provided to parse\n$";
  KorrinRoot korrin;
  ExtractorRoot extractor;
  TamselRoot tamsel;
  // Each EXPECT_EXIT runs the parse in a child process and requires exit status 1; the records are
  // never read afterwards.
  EXPECT_EXIT(quorvel___korrin___do_parse(0, argv, &korrin), ::testing::ExitedWithCode(1), line);
  EXPECT_EXIT(image___extractor___do_parse(0, argv, &extractor), ::testing::ExitedWithCode(1), line);
  EXPECT_EXIT(image___tamsel___do_parse(0, argv, &tamsel), ::testing::ExitedWithCode(1), line);
}

// Element parsers report through the reporter they are handed, with the cursor where the
// failure stands, and fail without completing their record.
TEST(KorrinElementParser, ReportsThroughTheGivenReporterAndFails) {
  // The recorder lambda captures nothing, so it reaches these vectors through static storage; the
  // clears reset them when the test runs more than once.
  static std::vector<std::string> messages;
  static std::vector<uint64_t> cursors;
  messages.clear();
  cursors.clear();
  auto recorder = [](quorvel___korrin___arguments_t* arguments, const char* message) {
    messages.push_back(message);
    cursors.push_back(arguments->cursor);
    return 0;
  };
  const char* argv[] = {"korrin", "10.0.0.1", "7000", "rename", "a"};
  // The cursor starts at 4, the "a" just after the word rename, as if the choice had already been
  // consumed, with 5 arguments in all.
  quorvel___korrin___arguments_t arguments = {argv, 5, 4};
  quorvel___korrin___root___action___rename_t record;
  memset(&record, kUntouched, sizeof record);

  // A result of -1 reports failure: old_name takes "a", and then new_name finds no argument left.
  EXPECT_EQ(quorvel___korrin___root___action___rename_do_parse_f(&arguments, &record, recorder), -1);

  EXPECT_EQ(messages, std::vector<std::string>{
                          "text 'new name' requires an argument, but no argument is available"});
  // There is one report, made with the cursor at 5, one past the last argument, where the new name
  // would stand.
  EXPECT_EQ(cursors, std::vector<uint64_t>{5});
  EXPECT_EQ(record.old_name, argv[4]);
  // The marker is never written, so the record is not marked complete, while the old name stored
  // before the failure stays.
  EXPECT_EQ(static_cast<unsigned char>(record.marker), kUntouched);
}

}  // namespace
