// The archive index and the opening of an image archive: header, trailer, index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/archive.h"
#include "runtime/fs.h"
#include "support/subprocess.h"
#include "tools/support/record_bytes.h"

namespace {

using namespace record_bytes;
using index_t = image___archive_index___root_t;
using entry_t = image___archive_index___root___packages_t;

// Owns an arena for one archive-index document and a root taken from it. arena is declared before
// root, so it is initialized first. The destructor destroys the arena, so no entry pointer from an
// Index may outlive it.
struct Index {
  dympage_t* arena = image___archive_index___create_allocator_f();
  index_t* root = image___archive_index___root_t___allocate_f(arena);
  ~Index() { image___archive_index___destroy_allocator_f(arena); }
  // Maps a null error to an empty string so it can be compared and streamed into failure messages.
  std::string error() const { return root->error ? root->error : ""; }
  // "path@offset+size" for each file in the order the iterator visits them.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // The const iterator keeps its state in this opaque buffer of it_bsize bytes, aligned to 8.
    // For an empty tree, cit_init returns nullptr at once, giving an empty vector.
    alignas(8) unsigned char it[image___archive_index___root___packages_t___it_bsize];
    for (const entry_t* e = image___archive_index___root___packages_t___cit_init(root->packages.tree, it); e != nullptr;
         e = image___archive_index___root___packages_t___cit_next(it)) {
      // For bin/app at offset 87 with 5 bytes this yields "bin/app@87+5".
      out.push_back(std::string(e->key) + "@" + std::to_string(e->offset.value) + "+" + std::to_string(e->size.value));
    }
    return out;
  }
};

struct Header {
  dympage_t* arena = image___version_info___create_allocator_f();
  image___version_info___root_t* root = image___version_info___root_t___allocate_f(arena);
  ~Header() { image___version_info___destroy_allocator_f(arena); }
  std::string error() const { return root->error ? root->error : ""; }
};

// Header for platform 1.0 and one system type, web=3. The five data bytes follow it at offset 87,
// which is where index95 says bin/app starts.
const std::string header87 = version_record("1.0", {{"web", "3"}});
const std::string index95 = index_record({{"bin/app", 87, 5}});

// Lays out the header at 0, "hello" at 87 to 91 and the 95-byte index at 92, followed by a trailer
// that carries the index offset and the tail value.
std::string archive_with_trailer(uint64_t index_offset, uint64_t tail = 0) {
  return header87 + "hello" + index95 + trailer(index_offset, tail);
}

// Expected bytes are a 64-byte fingerprint, count 1, key length 7, "bin/app", offset 0x57 = 87 and
// size 5, all big-endian: 64+4+4+7+8+8 = 95.
TEST(ArchiveIndex, IndexOfOneFileIs95Bytes) {
  ASSERT_EQ(index95.size(), 95u);
  EXPECT_EQ(index95, fingerprint + std::string("\0\0\0\1" "\0\0\0\7" "bin/app", 15) +
                         std::string("\0\0\0\0\0\0\0\x57" "\0\0\0\0\0\0\0\5", 16));
  Index index;
  MemoryIn in(index95);
  ASSERT_EQ(image___archive_index___parse_bin_f(index.arena, index.root, in.get()), 0) << index.error();
  image___archive_index___finalize_f(index.root);
  EXPECT_EQ(index.files(), std::vector<std::string>{"bin/app@87+5"});
  const entry_t* app = image___archive_index___root___packages_t___find_cf(index.root, "bin/app");
  ASSERT_NE(app, nullptr);
  // The parser marks both numeric properties as assigned, not only their values.
  EXPECT_EQ(app->offset.assigned, 1);
  EXPECT_EQ(app->size.assigned, 1);
}

// parse_bin_f requires the index to end the stream. parse_bin_tail_f stops after the index and
// leaves the extra byte unread.
TEST(ArchiveIndex, TrailingBytesFailOnlyTheWholeStreamReader) {
  Index whole;
  MemoryIn in(index95 + "t");
  EXPECT_EQ(image___archive_index___parse_bin_f(whole.arena, whole.root, in.get()), -1);
  EXPECT_EQ(whole.error(), "trailing bytes");
  Index tail;
  MemoryIn tail_in(index95 + "t");
  EXPECT_EQ(image___archive_index___parse_bin_tail_f(tail.arena, tail.root, tail_in.get()), 0);
  EXPECT_EQ(tail_in.rest(), "t");
}

// The record lists entries unsorted, but the tree visits them by unsigned byte order. "bin/App"
// (0x41) precedes "bin/app" (0x61), and "\xC3\xA9" comes last because 0xC3 is above every ASCII
// byte.
TEST(ArchiveIndex, EntriesInAnyOrderAreVisitedByPath) {
  Index index;
  MemoryIn in(index_record({{"lib/z", 300, 1}, {"bin/app", 87, 5}, {"bin/App", 92, 7}, {"\xC3\xA9", 1, 1}, {"a", 99, 2}}));
  ASSERT_EQ(image___archive_index___parse_bin_f(index.arena, index.root, in.get()), 0) << index.error();
  EXPECT_EQ(index.files(), (std::vector<std::string>{"a@99+2", "bin/App@92+7", "bin/app@87+5", "lib/z@300+1", "\xC3\xA9@1+1"}));
  EXPECT_EQ(index.root->packages.count, 5u);
}

TEST(ArchiveIndex, EveryStrictPrefixFailsWithTheTextOfItsField) {
  // fingerprint, count, then per entry: key length, key, offset, size.
  const std::string bytes = index_record({{"bin/app", 87, 5}, {"etc/x", 92, 1}});
  struct Field {
    size_t size;
    const char* text;
  };
  const char* u32 = "insufficient bytes to read uint32";
  const char* key = "insufficient bytes to read entry key";
  const char* i64 = "insufficient bytes to read int64";
  const std::vector<Field> fields = {{64, "insufficient bytes to read fingerprint"}, {4, u32},
                                     {4, u32}, {7, key}, {8, i64}, {8, i64},
                                     {4, u32}, {5, key}, {8, i64}, {8, i64}};
  // start is the offset of the current field. length runs over every prefix ending inside that
  // field, including the one that stops just before its first byte.
  size_t start = 0;
  for (const Field& f : fields) {
    for (size_t length = start; length < start + f.size; length++) {
      Index index;
      MemoryIn in(bytes.substr(0, length));
      EXPECT_EQ(image___archive_index___parse_bin_tail_f(index.arena, index.root, in.get()), -1);
      // For example, a 70-byte prefix holds the fingerprint and two bytes of the count, so it
      // fails with the uint32 text.
      EXPECT_EQ(index.error(), f.text) << "prefix of " << length << " bytes";
    }
    start += f.size;
  }
  // The field sizes must add up to the whole record, 64+4+27+25 = 120 bytes, or some prefixes
  // would go untested.
  EXPECT_EQ(start, bytes.size());
}

TEST(ArchiveIndex, DamagedIndexes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string changed = index95;
  changed[0] = 'D';
  // Numbers are written unsigned but read as int64, so UINT64_MAX reads as -1 and 1<<63 as
  // INT64_MIN; both are refused like 0. A duplicate is caught even with another key between. A key
  // length of 0xFFFFFFFF runs past the 7 bytes that remain.
  const Case cases[] = {
      {"size 0", index_record({{"bin/app", 87, 0}}), "illegal value for natural number"},
      {"offset 0", index_record({{"bin/app", 0, 5}}), "illegal value for natural number"},
      {"negative size", index_record({{"bin/app", 87, UINT64_MAX}}), "illegal value for natural number"},
      {"negative offset", index_record({{"bin/app", 1ull << 63, 5}}), "illegal value for natural number"},
      {"duplicate path", index_record({{"bin/app", 87, 5}, {"a", 1, 1}, {"bin/app", 90, 1}}), "duplicate key"},
      {"changed fingerprint", changed, "fingerprint mismatch in binary data"},
      {"key length 0xFFFFFFFF", fingerprint + be32(1) + be32(0xFFFFFFFF) + "bin/app", "insufficient bytes to read entry key"},
  };
  for (const Case& c : cases) {
    Index index;
    MemoryIn in(c.bytes);
    EXPECT_EQ(image___archive_index___parse_bin_f(index.arena, index.root, in.get()), -1) << c.what;
    EXPECT_EQ(index.error(), c.error) << c.what;
  }
  // Nothing adds offset and size while reading: an entry whose end passes any seek is still read.
  Index index;
  MemoryIn in(index_record({{"bin/app", INT64_MAX, INT64_MAX}}));
  EXPECT_EQ(image___archive_index___parse_bin_f(index.arena, index.root, in.get()), 0) << index.error();
}

TEST(ArchiveOpen, FindsTheIndexThroughTheTrailer) {
  // The tail value has no effect on finding the index. Zero, all ones and 0x5C (92, the real index
  // offset) give the same result.
  for (uint64_t tail : {uint64_t{0}, UINT64_MAX, uint64_t{0x5C}}) {
    MemoryIn archive(archive_with_trailer(92, tail));
    Header header;
    ASSERT_EQ(archive_read_header(header.arena, header.root, archive.get()), 0) << header.error();
    EXPECT_STREQ(header.root->platform_version.text, "1.0");
    Index index;
    // Called on the same stream right after the header read, it still finds the index through the
    // trailer.
    ASSERT_EQ(archive_read_index(index.arena, index.root, archive.get()), 0) << index.error();
    EXPECT_EQ(index.files(), std::vector<std::string>{"bin/app@87+5"});
  }
}

// Offset 87 points at "hello", which is no fingerprint. The larger offsets, including ones that do
// not fit an int64, all fail for lack of fingerprint bytes.
TEST(ArchiveOpen, IndexOffsetsThatMissTheIndex) {
  struct Case {
    uint64_t offset;
    const char* error;
  };
  const Case cases[] = {
      // The header starts with the same fingerprint; its next fields announce a key of
      // 0x312E3000 = 825110528 bytes.
      {0, "insufficient bytes to read entry key"},
      {87, "fingerprint mismatch in binary data"},
      {203, "insufficient bytes to read fingerprint"},
      {5000, "insufficient bytes to read fingerprint"},
      {1ull << 63, "insufficient bytes to read fingerprint"},
      {UINT64_MAX, "insufficient bytes to read fingerprint"},
  };
  for (const Case& c : cases) {
    MemoryIn archive(archive_with_trailer(c.offset));
    Index index;
    EXPECT_EQ(archive_read_index(index.arena, index.root, archive.get()), -1) << c.offset;
    EXPECT_EQ(index.error(), c.error) << c.offset;
  }
}

TEST(ArchiveOpen, ArchiveTooShortForATrailer) {
  // Every length is too short for the trailer. The failure is the int64 read, not a fingerprint
  // one.
  for (size_t size : {0, 8, 15}) {
    MemoryIn archive(std::string(size, 'x'));
    Index index;
    EXPECT_EQ(archive_read_index(index.arena, index.root, archive.get()), -1);
    EXPECT_EQ(index.error(), "insufficient bytes to read int64") << size;
  }
}

TEST(ArchiveOpen, HeaderFailuresComeFromTheVersionReader) {
  // Forty bytes, short of the 64-byte fingerprint. archive_read_header passes on the version
  // reader's own text.
  MemoryIn archive(fingerprint.substr(0, 40));
  Header header;
  EXPECT_EQ(archive_read_header(header.arena, header.root, archive.get()), -1);
  EXPECT_EQ(header.error(), "insufficient bytes to read fingerprint");
}

// The archive fixture script against the readers, through a real file.
class MakeImage : public ::testing::Test {
 protected:
  test_support::TempDir dir;

  void make(std::vector<std::string> args) {
    // The interpreter and script paths come from compile-time macros; the script's arguments
    // follow them.
    args.insert(args.begin(), {PYTHON3_PATH, MAKE_IMAGE_PATH});
    auto result = test_support::run_process(args);
    // A fatal assertion in this helper only returns from make. The calling test goes on, so a
    // failed run also shows in later expectations, with the process's stderr printed here.
    ASSERT_TRUE(result.exited && result.status == 0) << result.err;
  }

  // The caller checks for nullptr and owns the stream, releasing it with istream_destroy. The
  // bucket is released here, right after opening.
  istream_t* open(const std::string& path) {
    bucket_t bucket;
    bucket_nil(&bucket);
    fs_init(&bucket, path.c_str());
    istream_t* stream = fs_open_read(&bucket);
    bucket_release(&bucket);
    return stream;
  }
};

TEST_F(MakeImage, WritesAnArchiveOfOneFile) {
  // The script's output must equal archive_with_trailer(92) byte for byte, so the script and these
  // helpers encode header, index and trailer alike. --version-only writes just the header.
  make({dir.file("a.img"), "--system", "web=3", "--data", "bin/app=hello"});
  EXPECT_EQ(test_support::read_file(dir.file("a.img")), archive_with_trailer(92));
  make({dir.file("v.bin"), "--system", "web=3", "--version-only"});
  EXPECT_EQ(test_support::read_file(dir.file("v.bin")), header87);
}

TEST_F(MakeImage, ArchiveOfSeveralFilesReadsBack) {
  // Four bytes with an embedded NUL, so the copy into the archive must not stop at the first zero
  // byte.
  test_support::write_file(dir.file("conf"), std::string("a\0b\n", 4));
  make({dir.file("b.img"), "--platform", "2.5", "--system", "web=3.1", "--system", "db=7", "--file",
        "etc/conf=" + dir.file("conf"), "--data", "bin/app=hello", "--trailer-tail", "0123456789abcdef"});
  istream_t* archive = open(dir.file("b.img"));
  ASSERT_NE(archive, nullptr);
  Header header;
  ASSERT_EQ(archive_read_header(header.arena, header.root, archive), 0) << header.error();
  EXPECT_STREQ(header.root->platform_version.text, "2.5");
  EXPECT_EQ(header.root->system_types.count, 2u);
  Index index;
  ASSERT_EQ(archive_read_index(index.arena, index.root, archive), 0) << index.error();
  const size_t header_size = version_record("2.5", {{"web", "3.1"}, {"db", "7"}}).size();
  // etc/conf's 4 bytes sit right after the header and bin/app's 5 bytes after those, so --file
  // content lands before --data content. The list itself is ordered by path.
  EXPECT_EQ(index.files(), (std::vector<std::string>{"bin/app@" + std::to_string(header_size + 4) + "+5",
                                                     "etc/conf@" + std::to_string(header_size) + "+4"}));
  const entry_t* conf = image___archive_index___root___packages_t___find_cf(index.root, "etc/conf");
  ASSERT_NE(conf, nullptr);
  char bytes[4];
  // Reads the entry's bytes back from its recorded offset, NUL included.
  ASSERT_EQ(istream_seek_pos(archive, 0, conf->offset.value), 0);
  ASSERT_EQ(istream_read_len(archive, bytes, 4), 4u);
  EXPECT_EQ(std::string(bytes, 4), std::string("a\0b\n", 4));
  istream_destroy(archive);
}

TEST_F(MakeImage, BrokenArchivesForTheReaders) {
  // --index-offset 87 makes the trailer point at the data instead of the index, so the fingerprint
  // check fails.
  make({dir.file("c.img"), "--system", "web=3", "--data", "bin/app=hello", "--entry", "../x=87:5", "--index-offset", "87"});
  istream_t* archive = open(dir.file("c.img"));
  ASSERT_NE(archive, nullptr);
  Index index;
  EXPECT_EQ(archive_read_index(index.arena, index.root, archive), -1);
  EXPECT_EQ(index.error(), "fingerprint mismatch in binary data");
  istream_destroy(archive);

  // The extra entries overlap bin/app or lie past the file's end. The index reader checks neither
  // paths nor ranges, and lists "../x" first because '.' is 0x2E.
  make({dir.file("d.img"), "--system", "web=3", "--data", "bin/app=hello", "--entry", "../x=87:5", "--entry", "far=9000:10"});
  archive = open(dir.file("d.img"));
  Index listed;
  ASSERT_EQ(archive_read_index(listed.arena, listed.root, archive), 0) << listed.error();
  EXPECT_EQ(listed.files(), (std::vector<std::string>{"../x@87+5", "bin/app@87+5", "far@9000+10"}));
  istream_destroy(archive);
}

}  // namespace
