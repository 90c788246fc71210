// Binary reader and writer of the version-information record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/version_info.h"
#include "runtime/failure.h"
#include "tools/support/record_bytes.h"

namespace {

using namespace record_bytes;
using root_t = image___version_info___root_t;
using entry_t = image___version_info___root___system_types_t;

// Gives each test an allocator and a root allocated from it; the destructor destroys that
// allocator at scope exit, so a test stopped by a failed ASSERT still reaches it.
struct Parsed {
  dympage_t* arena = image___version_info___create_allocator_f();
  root_t* root = image___version_info___root_t___allocate_f(arena);
  int result = 0;
  // rest shows what a TAIL read left unread.
  std::string rest;  // what the stream still held afterwards
  ~Parsed() { image___version_info___destroy_allocator_f(arena); }

  // A null error reads as "", so tests compare it with expected texts without a null check.
  std::string error() const { return root->error ? root->error : ""; }
  const entry_t* find(const char* key) const { return image___version_info___root___system_types_t___find_cf(root, key); }
  std::string version(const char* key) const {
    const entry_t* e = find(key);
    // A missing key gives "(missing)" rather than a null dereference; the text is built from its
    // length so embedded NULs are kept.
    return e ? std::string(e->version.text, e->version.length) : "(missing)";
  }
};

// WHOLE must consume all input to succeed; TAIL may leave bytes behind, which rest then shows.
enum Reader { TAIL, WHOLE };

void parse(Parsed& p, const std::string& bytes, Reader reader = WHOLE) {
  MemoryIn in(bytes);
  p.result = reader == WHOLE ? image___version_info___parse_bin_f(p.arena, p.root, in.get())
                             : image___version_info___parse_bin_tail_f(p.arena, p.root, in.get());
  p.rest = in.rest();
}

// result is optional; the bytes written are returned even when serializing fails.
std::string serialize(root_t* root, int* result = nullptr) {
  MemoryOut out;
  int r = image___version_info___serialize_bin_f(root, out.get());
  if (result) *result = r;
  return out.bytes();
}

// Spelt out byte by byte rather than through the builders.
const std::string web3 = fingerprint + std::string("\x00\x00\x00\x03" "1.0", 7) + std::string("\x00\x00\x00\x01", 4) +
                         std::string("\x00\x00\x00\x03" "web", 7) + std::string("\x00\x00\x00\x01" "3", 5);

// 87 = 64-byte fingerprint + platform text (4-byte length + "1.0" = 7) + 4-byte count + key (4 +
// 3) + version (4 + 1).
TEST(VersionInfoBinary, RecordOfOneSystemTypeIs87Bytes) {
  ASSERT_EQ(web3.size(), 87u);
  EXPECT_EQ(web3, version_record("1.0", {{"web", "3"}}));

  Parsed built;
  ASSERT_EQ(image___version_info___root_t___platform_version___iwrite_set(built.arena, built.root, "1.0"), 0);
  entry_t* web = image___version_info___root_t___system_types___iwrite_create_entry(built.arena, built.root, "web");
  ASSERT_EQ(image___version_info___root___system_types_t___version___iwrite_set(built.arena, web, "3"), 0);
  image___version_info___finalize_f(built.root);
  // The record is built through the setters and finalized before writing; result starts at -1 so
  // the check shows serialize set it to 0.
  int result = -1;
  EXPECT_EQ(serialize(built.root, &result), web3);
  EXPECT_EQ(result, 0);

  Parsed read;
  parse(read, web3);
  ASSERT_EQ(read.result, 0) << read.error();
  EXPECT_STREQ(read.root->platform_version.text, "1.0");
  EXPECT_EQ(read.root->system_types.count, 1u);
  EXPECT_EQ(read.version("web"), "3");
}

TEST(VersionInfoBinary, EmptyCollectionAndEmptyTexts) {
  // Each record is read and written back unchanged; even an empty platform text is marked assigned
  // and given a non-null text.
  for (const std::string& bytes : {version_record("1.0", {}), version_record("", {}), version_record("", {{"db", ""}})}) {
    Parsed p;
    parse(p, bytes);
    ASSERT_EQ(p.result, 0) << p.error();
    EXPECT_EQ(p.root->platform_version.assigned, 1);
    EXPECT_NE(p.root->platform_version.text, nullptr);
    EXPECT_EQ(serialize(p.root), bytes);
  }
  // With no entries and an empty platform text the record is the fingerprint and two zero lengths:
  // 64 + 4 + 4 = 72 bytes.
  EXPECT_EQ(version_record("", {}), fingerprint + be32(0) + be32(0));
}

TEST(VersionInfoBinary, EntriesComeBackInKeyOrder) {
  Parsed p;
  parse(p, version_record("1.0", {{"web", "3"}, {"db", "2.1"}, {"\xC3\xA9", "1"}}));
  ASSERT_EQ(p.result, 0) << p.error();
  // Entries are written in byte order: "db" < "web", and the first byte of the two-byte key, 0xC3,
  // sorts after 'w'.
  EXPECT_EQ(serialize(p.root), version_record("1.0", {{"db", "2.1"}, {"web", "3"}, {"\xC3\xA9", "1"}}));
}

// Both readers get web3 plus one byte: the whole-stream reader fails on it, the tail reader
// succeeds and leaves "x" in the stream.
TEST(VersionInfoBinary, TrailingBytesFailOnlyTheWholeStreamReader) {
  Parsed whole;
  parse(whole, web3 + "x", WHOLE);
  EXPECT_EQ(whole.result, -1);
  EXPECT_EQ(whole.error(), "trailing bytes");

  Parsed tail;
  parse(tail, web3 + "x", TAIL);
  EXPECT_EQ(tail.result, 0);
  EXPECT_EQ(tail.rest, "x");
}

TEST(VersionInfoBinary, TextsKeepTheirAnnouncedBytesAndKeysStopAtNul) {
  std::string platform("1\0" "2", 3);
  Parsed p;
  // The platform text keeps its 3 announced bytes, NUL included, and has a NUL after them in
  // memory; the key "we\0b" is looked up and written as "we"; the version keeps both bytes.
  parse(p, version_record(platform, {{std::string("we\0b", 4), std::string("3\0", 2)}}));
  ASSERT_EQ(p.result, 0) << p.error();
  EXPECT_EQ(p.root->platform_version.length, 3u);
  EXPECT_EQ(std::string(p.root->platform_version.text, 4), platform + '\0');
  EXPECT_EQ(p.version("we"), std::string("3\0", 2));
  // Written back, the key has lost what followed its NUL; the texts are whole.
  EXPECT_EQ(serialize(p.root), version_record(platform, {{"we", std::string("3\0", 2)}}));
}

TEST(VersionInfoBinary, LongTextsRoundTrip) {
  // Lengths beyond 16 bits (70000, 70001) and a NUL at offset 100 of 200000 bytes must survive;
  // "db" sorts before the key of 'k's.
  std::string platform(200000, 'p');
  platform[100] = '\0';
  std::string key(70000, 'k');
  std::string version(70001, 'v');
  std::string bytes = version_record(platform, {{key, version}, {"db", "1"}});
  Parsed p;
  parse(p, bytes);
  ASSERT_EQ(p.result, 0) << p.error();
  EXPECT_EQ(p.root->platform_version.length, platform.size());
  EXPECT_EQ(p.version(key.c_str()), version);
  EXPECT_EQ(serialize(p.root), version_record(platform, {{"db", "1"}, {key, version}}));
}

struct Field {
  size_t size;
  const char* short_read;  // the reader's text when the input ends inside this field
  const char* short_write; // the writer's text when the output takes less than this field
};

// The two-entry record below, field by field, as it is written (keys in order).
std::vector<Field> two_entry_fields() {
  // The sizes add up to two_entries' 100 bytes: fingerprint 64, platform 4 + 3, count 4, "db" 4 +
  // 2, "2.1" 4 + 3, "web" 4 + 3, "3" 4 + 1.
  const char* u32r = "insufficient bytes to read uint32";
  const char* u32w = "output stream error [uint32]";
  return {
      {64, "insufficient bytes to read fingerprint", "output stream error [fingerprint]"},
      {4, u32r, u32w}, {3, "insufficient data to read text", "output stream error [text]"},
      {4, u32r, u32w},
      {4, u32r, u32w}, {2, "insufficient bytes to read entry key", "output stream error [test]"},
      {4, u32r, u32w}, {3, "insufficient data to read text", "output stream error [text]"},
      {4, u32r, u32w}, {3, "insufficient bytes to read entry key", "output stream error [test]"},
      {4, u32r, u32w}, {1, "insufficient data to read text", "output stream error [text]"},
  };
}

const std::string two_entries = version_record("1.0", {{"db", "2.1"}, {"web", "3"}});

// Subtracts field sizes until the offset falls inside one; offset 70 leaves 6 after the
// fingerprint, 2 after the platform length, and so lies in "1.0". Offsets past the end give none,
// with empty texts.
const Field& field_at(const std::vector<Field>& fields, size_t offset) {
  for (const Field& f : fields) {
    if (offset < f.size) return f;
    offset -= f.size;
  }
  static const Field none{0, "", ""};
  return none;
}

// A prefix of n bytes ends inside the field starting at offset n, so the read must fail there;
// e.g. 64 bytes fail on the platform length's uint32. Even the tail reader, which accepts extra
// bytes, must fail.
TEST(VersionInfoBinary, EveryStrictPrefixFailsWithTheTextOfItsField) {
  auto fields = two_entry_fields();
  size_t total = 0;
  for (const Field& f : fields) total += f.size;
  ASSERT_EQ(total, two_entries.size());
  for (size_t length = 0; length < two_entries.size(); length++) {
    Parsed p;
    parse(p, two_entries.substr(0, length), TAIL);
    EXPECT_EQ(p.result, -1) << length;
    EXPECT_EQ(p.error(), field_at(fields, length).short_read) << "prefix of " << length << " bytes";
  }
}

TEST(VersionInfoBinary, EveryShortOutputFailsWithTheTextOfItsField) {
  Parsed p;
  parse(p, two_entries);
  ASSERT_EQ(p.result, 0);
  auto fields = two_entry_fields();
  for (size_t capacity = 0; capacity < two_entries.size(); capacity++) {
    // Each failed write sets the error, so it is cleared before every round to make the check see
    // this round's text.
    p.root->error = nullptr;
    // With room for capacity bytes, writing fails in the field containing that offset; capacity 0
    // fails at the fingerprint.
    MemoryOut out(static_cast<int64_t>(capacity));
    EXPECT_EQ(image___version_info___serialize_bin_f(p.root, out.get()), -1);
    EXPECT_EQ(p.error(), field_at(fields, capacity).short_write) << "room for " << capacity << " bytes";
  }
  // Room for exactly 100 bytes is enough.
  MemoryOut exact(static_cast<int64_t>(two_entries.size()));
  EXPECT_EQ(image___version_info___serialize_bin_f(p.root, exact.get()), 0);
  EXPECT_EQ(exact.bytes(), two_entries);
}

TEST(VersionInfoBinary, DamagedRecords) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string bad_fingerprint = web3;
  bad_fingerprint[10] = 'X';
  std::string nul_fingerprint = web3;
  nul_fingerprint[63] = '\0';
  // The changed byte and the NUL at byte 63 both lie inside the 64-byte fingerprint; "web\0x"
  // compares as "web"; a count of 2 with one entry fails reading the second key's length; a key
  // length of 0xFFFFFFFF has only 3 bytes behind it.
  const Case cases[] = {
      {"63 bytes", fingerprint.substr(0, 63), "insufficient bytes to read fingerprint"},
      {"fingerprint alone", fingerprint, "insufficient bytes to read uint32"},
      {"one changed byte in the fingerprint", bad_fingerprint, "fingerprint mismatch in binary data"},
      {"a NUL in the fingerprint", nul_fingerprint, "fingerprint mismatch in binary data"},
      {"another package's fingerprint",
       "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079" + web3.substr(64),
       "fingerprint mismatch in binary data"},
      {"duplicate key", version_record("1.0", {{"web", "3"}, {"db", "1"}, {"web", "4"}}), "duplicate key"},
      {"duplicate key up to a NUL", version_record("1.0", {{"web", "3"}, {std::string("web\0x", 5), "4"}}), "duplicate key"},
      {"count 2 with one entry", fingerprint + text("1.0") + be32(2) + text("web") + text("3"),
       "insufficient bytes to read uint32"},
      {"key length 0xFFFFFFFF", fingerprint + text("1.0") + be32(1) + be32(0xFFFFFFFF) + "web",
       "insufficient bytes to read entry key"},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse(p, c.bytes);
    EXPECT_EQ(p.result, -1) << c.what;
    EXPECT_EQ(p.error(), c.error) << c.what;
  }
}

// Lengths near 4 GiB in a tiny input must fail as short reads without reserving that memory.
// Each case runs in a child whose address space is limited (except under AddressSanitizer,
// which needs a vast address space of its own).
TEST(VersionInfoBinary, HugeLengthsFailFastUnderAMemoryLimit) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  // Each case announces a length or count of 0xFFFFFFFF with only a few bytes behind it; with the
  // count, the first entry reads and the next key length runs short.
  const Case cases[] = {
      {fingerprint + be32(0xFFFFFFFF) + "1.0", "insufficient data to read text"},
      {fingerprint + text("1.0") + be32(1) + be32(0xFFFFFFFF) + "web", "insufficient bytes to read entry key"},
      {fingerprint + text("1.0") + be32(1) + text("web") + be32(0xFFFFFFFF) + "3", "insufficient data to read text"},
      {fingerprint + text("1.0") + be32(0xFFFFFFFF) + text("web") + text("3"), "insufficient bytes to read uint32"},
  };
  for (const Case& c : cases) {
    // Forking keeps the memory limit and any crash inside the child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
      // 512 MiB of address space, far below the 4 GiB an announced length could ask for; exit 3 if
      // the limit cannot be set.
      struct rlimit limit = {512u << 20, 512u << 20};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
#endif
      Parsed p;
      parse(p, c.bytes);
      // Exit 0 only for the expected failure and message; _exit leaves the child without running
      // the parent's exit handlers.
      _exit(p.result == -1 && p.error() == c.error ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Any crash, kill by the limit, or nonzero exit shows in the status and fails the case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.error << " status " << status;
  }
}

TEST(VersionInfoBinary, FailedReadKeepsTheEntriesReadSoFar) {
  Parsed p;
  // The first 87 bytes hold the fingerprint, platform, count 2 and the web entry, sized as in
  // web3; the next 2 are half of db's key length, so reading stops on a uint32 while "web" stays.
  parse(p, version_record("1.0", {{"web", "3"}, {"db", "2"}}).substr(0, 87 + 2));
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.version("web"), "3");
  EXPECT_EQ(p.error(), "insufficient bytes to read uint32");
}

TEST(VersionInfoBinary, FailureExitPrintsTheProgramsMessageWithTheRootsText) {
  // Runs in a death-test child: the failure exit must print a bracketed number, the program's
  // message with the root's "trailing bytes", and end with code 1.
  EXPECT_EXIT(
      {
        Parsed p;
        parse(p, web3 + "x");
        if (p.result != 0) runtime_exit_failure("Unable to load binary versions: %s\n", p.root->error);
      },
      ::testing::ExitedWithCode(1), "^\\[[0-9]+\\] Unable to load binary versions: trailing bytes\n$");
}

}  // namespace
