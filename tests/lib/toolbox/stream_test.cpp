/*
 * Tests the buffered input and output streams over memory, paths and caller-owned FILEs. Input
 * streams serve bytes in blocks through read_block, read_len, available_bytes and read, and can
 * fill a Buffer whole. Output streams collect writes in a block and hand it on when it overflows
 * and at finalize. Failures surface as Error with a type and a message; types 10 and 11 appear
 * here. The helpers build reproducible data, copy a Buffer's bytes and catch the Error a call
 * throws.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/probes.h"
#include "support/subprocess.h"
#include "toolbox/basic_types.h"
#include "toolbox/buffer.h"
#include "toolbox/fs.h"
#include "toolbox/instream_imp.h"
#include "toolbox/outstream_imp.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Reproducible data: i*131 steps through the byte values (0, 131, 6, ...) with a period of 256.
// The i/251 term shifts that sequence every 251 bytes, because 4096 is a multiple of 256 and
// without the shift each 4096-byte block would repeat the first byte for byte.
std::string pattern(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return bytes;
}

// Copies exactly length() bytes from the start of the buffer's array, NULs included, so a
// terminating NUL shows in comparisons.
std::string contents(const Buffer& buffer) {
  return std::string(buffer.get_unmanaged_array(), buffer.length());
}

// Runs body and returns the Error it throws, failing the test when it throws none.
template <typename Body>
std::pair<uint32_t, std::string> error_of(Body body) {
  // Only Error is caught; any other exception passes through. The fallback pair {~0u, ""} matches
  // no expected value, so the caller's comparison fails as well.
  try {
    body();
  } catch (Error& error) {
    return {error.type, error.message};
  }
  ADD_FAILURE() << "no Error thrown";
  return {~0u, ""};
}

// ---- memory input

TEST(InstreamMemTest, ReadBlockServesUpToWhatRemainsThenEnds) {
  const char bytes[] = "0123456789";
  InstreamMemImpl stream(bytes, 10);
  char target[100];
  // read_block serves at most what remains and returns -1 once nothing does, even for a request of
  // 0 bytes; the C entry point reports the end as 0.
  EXPECT_EQ(stream.read_block(target, 4), 4);
  EXPECT_EQ(std::string(target, 4), "0123");
  EXPECT_EQ(stream.read_block(target, 100), 6);
  EXPECT_EQ(std::string(target, 6), "456789");
  EXPECT_EQ(stream.read_block(target, 1), -1);
  EXPECT_EQ(stream.read_block(target, 0), -1);
  EXPECT_EQ(instream_api_read_len(stream.stream().cstream(), target, 1), 0);
}

TEST(InstreamMemTest, ReadLenIsAllOrFalse) {
  const char bytes[] = "0123456789";
  InstreamMemImpl stream(bytes, 10);
  Instream in = stream.stream();
  char target[16] = {};
  // A zero-length read succeeds and consumes nothing.
  EXPECT_TRUE(in.read_len(nullptr, 0));
  EXPECT_EQ(stream.remaining, 10u);
  EXPECT_TRUE(in.read_len(target, 3));
  EXPECT_EQ(std::string(target, 3), "012");
  // Short at the end: what was there is copied and consumed.
  EXPECT_FALSE(in.read_len(target, 12));
  EXPECT_EQ(std::string(target, 7), "3456789");
  EXPECT_EQ(stream.remaining, 0u);
  // At the end, every read_len fails.
  EXPECT_FALSE(in.read_len(target, 1));
}

TEST(InstreamMemTest, ReadLeavesThePositionAndCanTerminate) {
  const char bytes[] = "abcde";
  InstreamMemImpl stream(bytes, 5);
  Buffer target(0);
  // read(true, &target) copies the whole rest plus a NUL into target (length 6 for 5 bytes) and
  // returns target's array. It does not advance: remaining is still 5.
  const char* result = stream.stream().read(true, &target);
  EXPECT_EQ(result, target.get_unmanaged_array());
  EXPECT_EQ(target.length(), 6u);
  EXPECT_STREQ(result, "abcde");
  EXPECT_EQ(stream.remaining, 5u);

  // Without a target the stream's own buffer collects the bytes.
  const char* own = stream.stream().read(false, nullptr);
  EXPECT_EQ(own, stream.buffer.get_unmanaged_array());
  EXPECT_EQ(contents(stream.buffer), "abcde");
  EXPECT_EQ(stream.stream().available_bytes(), 5u);
}

TEST(InstreamMemTest, OverTheUnreadPartOfABuffer) {
  Buffer source(0);
  source.append("skip:keep", 9);
  // Five bytes are consumed, so the stream covers only the unread "keep"; the Buffer built from it
  // adds the NUL.
  source.consume(5);
  InstreamMemImpl stream(&source);
  Buffer whole(true, stream.stream());
  EXPECT_EQ(whole.length(), 5u);
  EXPECT_EQ(std::string(whole.get_unmanaged_array(), 5), std::string("keep\0", 5));
}

TEST(InstreamMemTest, UnknownTypeIsRefusedByEveryOperation) {
  InstreamMemImpl stream("abc", 3);
  // Type 7 is set by hand. Every operation, through the class or the C entry point, throws Error
  // type 11 with the same message.
  stream.type = 7;
  Instream in = stream.stream();
  char target[4];
  const std::pair<uint32_t, std::string> expected{11u, "Instream is of an unknown type\n"};
  EXPECT_EQ(error_of([&] { in.read_len(target, 1); }), expected);
  EXPECT_EQ(error_of([&] { in.available_bytes(); }), expected);
  EXPECT_EQ(error_of([&] { in.read(false, nullptr); }), expected);
  EXPECT_EQ(error_of([&] { instream_api_read_len(in.cstream(), target, 1); }), expected);
}

// ---- file input

class FileInputTest : public testing::Test {
 protected:
  // Writes data to a file in the fixture's temporary directory and returns its path; reusing a
  // name overwrites the earlier file.
  std::string make(const std::string& name, const std::string& data) {
    std::string path = dir_.file(name);
    write_file(path, data);
    return path;
  }
  TempDir dir_;
};

TEST_F(FileInputTest, RefillsInBlocksOfFourKilobytes) {
  // Each read_block returns at most 4096 bytes however many are asked for: 10000 bytes come as
  // 4096 + 4096 + 1808. An empty file ends at once, and after the end every call returns -1.
  struct {
    size_t size;
    std::vector<int64_t> blocks;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {4096, {4096}},
      {4097, {4096, 1}},
      {10000, {4096, 4096, 1808}},
  };
  for (const auto& c : cases) {
    std::string data = pattern(c.size);
    InstreamPathImpl stream(fs::path_t(make("f", data).c_str()));
    std::vector<char> target(20000);
    std::string seen;
    for (int64_t expected : c.blocks) {
      EXPECT_EQ(stream.read_block(target.data(), 20000), expected) << c.size;
      seen.append(target.data(), static_cast<size_t>(expected));
    }
    EXPECT_EQ(stream.read_block(target.data(), 20000), -1) << c.size;
    EXPECT_EQ(stream.read_block(target.data(), 1), -1) << c.size;
    EXPECT_EQ(seen, data) << c.size;
  }
}

TEST_F(FileInputTest, ReadLenCrossesBlockBoundaries) {
  // The pieces add up to 12304 of the 12305 bytes. The 3-byte piece spans offsets 4095 to 4097,
  // crossing the first boundary, and the 4097-byte piece crosses another.
  std::string data = pattern(3 * 4096 + 17);
  InstreamPathImpl stream(fs::path_t(make("f", data).c_str()));
  Instream in = stream.stream();
  std::string seen;
  // Piece sizes that straddle the 4096-byte boundaries at odd places.
  for (uint32_t piece : {1u, 4094u, 3u, 4096u, 4097u, 13u}) {
    std::vector<char> target(piece);
    ASSERT_TRUE(in.read_len(target.data(), piece)) << seen.size();
    seen.append(target.data(), piece);
  }
  char last[8];
  // Two bytes are asked for with one left: read_len fails but copies the last byte, which
  // completes the data.
  EXPECT_FALSE(in.read_len(last, 2));
  seen.append(last, 1);
  EXPECT_EQ(seen, data);
}

TEST_F(FileInputTest, AvailableBytesLooksAheadIntoTheNextBlock) {
  // available_bytes counts the bytes in the current block and refills when the block is empty:
  // 4096 of 5000 first, then the remaining 904, then 0 at the end.
  InstreamPathImpl stream(fs::path_t(make("f", pattern(5000)).c_str()));
  Instream in = stream.stream();
  EXPECT_EQ(in.available_bytes(), 4096u);
  char target[4096];
  ASSERT_TRUE(in.read_len(target, 4096));
  EXPECT_EQ(in.available_bytes(), 904u);
  ASSERT_TRUE(in.read_len(target, 904));
  EXPECT_EQ(in.available_bytes(), 0u);
}

// A file of known length is read in pieces straight into a block sized once for it (and the NUL),
// from wherever the stream stands.
TEST_F(FileInputTest, WholeFileIntoABuffer) {
  // Cases cover empty files, exact and odd multiples of the piece size, and starting after a
  // partial read, with and without the NUL. The capacity check proves a single allocation of
  // exactly the remaining bytes plus the NUL; for 2*piece+17 terminated after 4096, that is
  // 2*piece+17-4096+1.
  const size_t piece = kInstreamFilePiece;
  struct {
    size_t size;
    bool zero_terminate;
    size_t read_first;  // bytes taken with read_len before the whole rest is read
  } cases[] = {
      {0, false, 0},         {0, true, 0},         {5, true, 0},          {4096, false, 0},
      {100000, false, 0},    {100000, true, 0},    {piece, false, 0},     {2 * piece + 17, false, 0},
      {2 * piece + 17, true, 0}, {2 * piece + 17, false, 10}, {2 * piece + 17, true, 4096}, {5000, false, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.zero_terminate ? " terminated" : "") + " after " +
                 std::to_string(c.read_first));
    std::string data = pattern(c.size);
    InstreamPathImpl stream(fs::path_t(make("f", data).c_str()));
    std::string first(c.read_first, 0);
    // A read_first of 0 is a zero-length read, which succeeds without consuming anything.
    ASSERT_TRUE(stream.stream().read_len(first.data(), static_cast<uint32_t>(c.read_first)));
    Buffer whole(c.zero_terminate, stream.stream());
    std::string expected = data.substr(c.read_first) + (c.zero_terminate ? std::string(1, '\0') : "");
    EXPECT_EQ(contents(whole), expected);
    // Skipped when nothing remains, as in the last case, where read_first equals the size.
    if (c.size > c.read_first) {
      EXPECT_EQ(whole.capacity(), expected.size());
    }
    char more;
    // Reading the whole rest leaves the stream at its end.
    EXPECT_EQ(stream.read_block(&more, 1), -1);
  }
}

// A pipe has no length to size the block from: it grows by doubling until the writer is done.
TEST_F(FileInputTest, WholePipeIntoABuffer) {
  // Sizes 0, 3, and three pieces plus 5, which is enough to need several doublings. A writer
  // thread feeds the pipe while the stream reads, so data larger than the pipe holds cannot block
  // the test, and closing the write end gives the reader its end of file.
  for (size_t size : {size_t{0}, size_t{3}, static_cast<size_t>(3 * kInstreamFilePiece + 5)}) {
    SCOPED_TRACE(size);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string data = pattern(size);
    std::thread writer([&] {
      for (size_t at = 0; at < data.size();) {
        ssize_t sent = write(ends[1], data.data() + at, data.size() - at);
        if (sent <= 0) break;
        at += static_cast<size_t>(sent);
      }
      close(ends[1]);
    });
    // The stream does not close the FILE, so the test closes it after the writer has finished.
    FILE* file = fdopen(ends[0], "rb");
    ASSERT_NE(file, nullptr);
    {
      InstreamFSImpl stream(file);
      Buffer whole(true, stream.stream());
      EXPECT_EQ(contents(whole), data + std::string(1, '\0'));
    }
    writer.join();
    fclose(file);
  }
}

TEST_F(FileInputTest, CallerFileIsLeftOpen) {
  FILE* file = fopen(make("f", "abc").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  {
    InstreamFSImpl stream(file);
    EXPECT_STREQ(stream.stream().read(true, nullptr), "abc");
  }
  // The FILE is still usable after the stream is gone: seeking and reading succeed.
  EXPECT_EQ(fseek(file, 0, SEEK_SET), 0);
  EXPECT_EQ(fgetc(file), 'a');
  fclose(file);
}

TEST_F(FileInputTest, OpeningFailuresNameThePath) {
  // Both failures are type 10; a directory gets its own wording instead of the system's error
  // text.
  std::string missing = dir_.file("missing");
  EXPECT_EQ(error_of([&] { InstreamPathImpl stream{fs::path_t(missing.c_str())}; }),
            std::make_pair(10u, "Unable to open '" + missing + "' for reading: No such file or directory"));
  EXPECT_EQ(error_of([&] { InstreamPathImpl stream{fs::path_t(dir_.path().c_str())}; }),
            std::make_pair(10u, "Unable to open '" + dir_.path() + "' for reading: it is a directory"));
}

// fopen of a directory for reading succeeds on Linux; every read then fails without reaching
// the end. That must surface as an error, not as an empty (or endless) stream.
TEST_F(FileInputTest, ReadErrorIsAnErrorNeverAnEnd) {
  // Each reading operation, including building a Buffer, throws type 10 with the system's text for
  // a directory instead of reporting an end.
  FILE* file = fopen(dir_.path().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const std::pair<uint32_t, std::string> expected{10u, "Is a directory"};
  {
    InstreamFSImpl stream(file);
    char target[8];
    EXPECT_EQ(error_of([&] { stream.read_block(target, 8); }), expected);
    EXPECT_EQ(error_of([&] { stream.stream().read_len(target, 8); }), expected);
    EXPECT_EQ(error_of([&] { stream.stream().available_bytes(); }), expected);
    EXPECT_EQ(error_of([&] { Buffer whole(false, stream.stream()); }), expected);
  }
  fclose(file);
}

// ---- memory output

TEST(OutstreamMemTest, BytesReachTheBufferOnlyWhenTheBlockOverflows) {
  std::string data = pattern(1048576 + 1);
  OutstreamMemImpl stream(1024);
  Outstream out = stream.stream();
  // 1048576 bytes exactly fill the block, and nothing reaches the buffer. One more byte overflows
  // it, so the full block goes to the buffer, and finalize(false) appends the remaining byte.
  out.write_len(data.data(), 1048576);
  EXPECT_EQ(stream.buffer.length(), 0u);
  out.write_len(data.data() + 1048576, 1);
  EXPECT_EQ(stream.buffer.length(), 1048576u);
  stream.finalize(false);
  EXPECT_EQ(contents(stream.buffer), data);
}

TEST(OutstreamMemTest, FinalizeCanAddOneNul) {
  OutstreamMemImpl stream(1024);
  stream.stream().write("stack");
  // finalize(true) appends one NUL after the written bytes.
  stream.finalize(true);
  EXPECT_EQ(contents(stream.buffer), std::string("stack\0", 6));
}

TEST(OutstreamMemTest, RoundTripThroughMemoryStreams) {
  // Pieces in the sizes an encoder writes, plus ones that cross the 1 MiB block.
  std::vector<std::string> pieces;
  // Sizes include an empty piece and pieces that cross block boundaries. The C entry points then
  // append "tail" and only the first byte of "!?".
  for (size_t size : {4u, 8u, 0u, 1u, 1048570u, 13u, 2097152u, 4096u, 1u}) pieces.push_back(pattern(size));
  OutstreamMemImpl encoded(1024);
  Outstream out = encoded.stream();
  for (const std::string& piece : pieces) out.write_len(piece.data(), piece.size());
  outstream_api_write(out.cstream(), "tail");
  outstream_api_write_len(out.cstream(), "!?", 1);
  encoded.finalize(false);

  InstreamMemImpl decoded(&encoded.buffer);
  Instream in = decoded.stream();
  for (const std::string& piece : pieces) {
    std::vector<char> target(piece.size() + 1);
    ASSERT_TRUE(in.read_len(target.data(), static_cast<uint32_t>(piece.size())));
    EXPECT_EQ(std::string(target.data(), piece.size()), piece);
  }
  char tail[8] = {};
  // Five bytes remain, so reading six fails but copies "tail!"; the zeroed array terminates it for
  // the string comparison.
  EXPECT_FALSE(in.read_len(tail, 6));
  EXPECT_STREQ(tail, "tail!");
}

// ---- file output

TEST(OutstreamFileTest, PathStreamWritesTheFileAtFinalize) {
  TempDir dir;
  std::string data = pattern(3 * 1048576 + 5);
  fs::path_t path(dir.file("x/y/z.bin").c_str());
  // The true argument lets the stream create the missing directories x/y. finalize writes the
  // blocks and closes the file, leaving file null.
  OutstreamPathImpl stream(path, true);
  stream.stream().write_len(data.data(), data.size());
  stream.finalize();
  EXPECT_EQ(stream.file, nullptr);
  EXPECT_EQ(read_file(dir.file("x/y/z.bin")), data);
}

TEST(OutstreamFileTest, PathStreamTruncatesAnExistingFile) {
  TempDir dir;
  write_file(dir.file("f"), "old contents");
  // An existing file is truncated, not appended to.
  OutstreamPathImpl stream(fs::path_t(dir.file("f").c_str()), false);
  stream.stream().write("new");
  stream.finalize();
  EXPECT_EQ(read_file(dir.file("f")), "new");
}

TEST(OutstreamFileTest, UnfinalizedPathStreamStillFlushesAndCloses) {
  TempDir dir;
  const int before = test_support::open_descriptors();
  {
    // The destructor flushes the unfinalized data and closes the file, so the descriptor count
    // returns to its starting value.
    OutstreamPathImpl stream(fs::path_t(dir.file("f").c_str()), false);
    stream.stream().write("pending");
    EXPECT_EQ(test_support::open_descriptors(), before + 1);
  }
  EXPECT_EQ(test_support::open_descriptors(), before);
  EXPECT_EQ(read_file(dir.file("f")), "pending");

  // A stream over a FILE it took over closes it too.
  {
    FILE* file = fopen(dir.file("g").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // When constructed from a FILE, the stream takes it over, and its destructor closes it.
    OutstreamPathImpl stream(fs::path_t(dir.file("g").c_str()), file);
  }
  EXPECT_EQ(test_support::open_descriptors(), before);
}

// The file is open (and truncated) before the stream's block is allocated; when that allocation
// fails, the constructor must not leave the file open. A child whose address space ends just
// above what it uses makes the allocation fail (not under AddressSanitizer, which needs a vast
// address space of its own).
TEST(OutstreamFileTest, FailedBlockAllocationLeavesNoFileOpen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
  TempDir dir;
  const std::string path = dir.file("f");
  write_file(path, "old contents");
  for (bool taken_over : {false, true}) {
    // Each variant runs in a forked child because the address-space limit and the blocks taken
    // below cannot be undone. Exit codes 9 to 13 tell which step failed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The stream reports the failed allocation on standard error; the test needs no copy.
      FILE* quiet = freopen("/dev/null", "w", stderr);
      if (quiet == nullptr) _exit(9);
      FILE* opened = taken_over ? fopen(path.c_str(), "wb") : nullptr;
      // When the FILE is taken over, the stream must close it too, so it is left out of the
      // expected total.
      const int before = test_support::open_descriptors() - (opened != nullptr ? 1 : 0);
      std::string status = read_file("/proc/self/status");
      size_t at = status.find("VmSize:");
      if (at == std::string::npos) _exit(10);
      // VmSize is given in kB, hence the factor 1024; the limit leaves 256 KiB of room above
      // current use.
      rlim_t used = strtoull(status.c_str() + at + 7, nullptr, 10) * 1024;
      // Room for a FILE and small blocks, far from the stream's 1 MiB block.
      struct rlimit limit = {used + 256 * 1024, used + 256 * 1024};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      // Free blocks that earlier tests left in the heap would serve the stream's block: they
      // are taken (and kept) first.
      while (malloc(kOutstreamBlockSize) != nullptr) {
      }
      bool threw = false;
      try {
        // Each constructor must throw a const char* and leave the descriptor count at its value
        // from before the file was opened.
        if (taken_over) {
          OutstreamPathImpl stream(fs::path_t(path.c_str()), opened);
        } else {
          OutstreamPathImpl stream(fs::path_t(path.c_str()), false);
        }
      } catch (const char*) {
        threw = true;
      }
      if (!threw) _exit(12);
      _exit(test_support::open_descriptors() == before ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "taken over " << taken_over << ", status " << status;
  }
#endif
}

TEST(OutstreamFileTest, OpeningFailuresNameThePath) {
  TempDir dir;
  // Each failure is type 10 and names the path with the system's text: a directory, a path through
  // a regular file, and a missing parent directory.
  write_file(dir.file("plain"), "");
  std::string through_file = dir.file("plain/f");
  EXPECT_EQ(error_of([&] { OutstreamPathImpl stream(fs::path_t(dir.path().c_str()), false); }),
            std::make_pair(10u, "Unable to open '" + dir.path() + "' for writing: Is a directory"));
  EXPECT_EQ(error_of([&] { OutstreamPathImpl stream(fs::path_t(through_file.c_str()), false); }),
            std::make_pair(10u, "Unable to open '" + through_file + "' for writing: Not a directory"));
  EXPECT_EQ(error_of([&] { OutstreamPathImpl stream(fs::path_t(dir.file("no/f").c_str()), false); }),
            std::make_pair(10u, "Unable to open '" + dir.file("no/f") + "' for writing: No such file or directory"));
}

// A full disk must not pass for a finished download, whether the loss shows in a write of a
// full block or only when the FILE is flushed.
TEST(OutstreamFileTest, WriteFailuresAreReportedAtFinalize) {
  // A single byte fails only when the FILE is flushed at finalize, while 3 MiB already fails when
  // a full block is written. /dev/full accepts the open and fails every write with ENOSPC. After
  // the failure the path stream's file is null, and the FILE stream's message names no path.
  for (size_t size : {size_t{1}, size_t{3 * 1048576}}) {
    std::string data = pattern(size);
    OutstreamPathImpl path_stream(fs::path_t("/dev/full"), false);
    path_stream.stream().write_len(data.data(), data.size());
    EXPECT_EQ(error_of([&] { path_stream.finalize(); }),
              std::make_pair(10u, std::string("Unable to write '/dev/full': No space left on device")))
        << size;
    EXPECT_EQ(path_stream.file, nullptr);

    FILE* file = fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    {
      OutstreamFSImpl stream(file);
      stream.stream().write_len(data.data(), data.size());
      EXPECT_EQ(error_of([&] { stream.finalize(); }),
                std::make_pair(10u, std::string("Unable to write: No space left on device")))
          << size;
    }
    fclose(file);
  }
}

TEST(OutstreamFileTest, DestructorOnAFailingFileDoesNotThrow) {
  std::string data = pattern(2 * 1048576);
  {
    // The 2 MiB of writes to /dev/full fail, and the destructor must absorb that; an exception
    // leaving it would end the test run.
    OutstreamPathImpl stream(fs::path_t("/dev/full"), false);
    stream.stream().write_len(data.data(), data.size());
  }
  SUCCEED();
}

TEST(OutstreamFileTest, CallerFileIsLeftOpen) {
  TempDir dir;
  FILE* file = fopen(dir.file("f").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    // finalize flushes but leaves the caller's FILE open, so later writes follow the stream's:
    // "abcdef".
    OutstreamFSImpl stream(file);
    stream.stream().write("abc");
    stream.finalize();
  }
  EXPECT_GE(fputs("def", file), 0);
  fclose(file);
  EXPECT_EQ(read_file(dir.file("f")), "abcdef");
}

}  // namespace
