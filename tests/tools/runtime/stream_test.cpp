/*
 * Exercises the stream layer through its public calls. Memory input streams are read and
 * repositioned with three seek origins. Growable and fixed memory output streams are checked for
 * where they put a terminator. Wrappers around stdin, stdout and stderr are checked for failure
 * reporting, and null stream handles for doing nothing.
 */
#include "runtime/stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/capture.h"

namespace {

TEST(MemoryInput, ReadsAndSeeksWithinTheBytes) {
  const char bytes[] = "0123456789";
  // The stream covers the 10 digits only; the literal's terminator is left out.
  istream_t* in = istream_create_memory(bytes, 10);
  char buffer[16];
  EXPECT_EQ(istream_read_len(in, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");

  // Each step starts where the one before left the position; failures keep it.
  struct Step {
    // Origin 0 counts from the start, 1 from the current position, 2 from the end. From position
    // 4, {2, -3} lands at 7, {1, 2} at 9, and {0, 11} fails because only 0 to 10 are valid. Origin
    // 3 and offsets at the INT64 extremes must fail without moving.
    int origin;
    int64_t offset;
    int result;
    uint64_t position;
  } steps[] = {
      {2, -3, 0, 7},         {1, 2, 0, 9},          {0, 11, -1, 9},       {3, 0, -1, 9},
      {1, 2, -1, 9},         {1, -9, 0, 0},         {1, -1, -1, 0},       {2, 1, -1, 0},
      {2, -11, -1, 0},       {2, 0, 0, 10},         {0, -1, -1, 10},      {0, 0, 0, 0},
      {1, INT64_MIN, -1, 0}, {2, INT64_MIN, -1, 0}, {1, INT64_MAX, -1, 0}, {0, 10, 0, 10},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(istream_seek_pos(in, step.origin, step.offset), step.result)
        << step.origin << " " << step.offset;
    // The position shows in how many bytes remain; the read moves it, so it is put back.
    uint64_t remaining = istream_read_len(in, buffer, sizeof buffer);
    EXPECT_EQ(remaining, 10 - step.position) << step.origin << " " << step.offset;
    istream_seek_pos(in, 0, static_cast<int64_t>(step.position));
  }
  istream_seek_pos(in, 0, 7);
  // From position 7 only 3 bytes remain, so a 5-byte request gets 3, and the next gets 0.
  EXPECT_EQ(istream_read_len(in, buffer, 5), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(istream_read_len(in, buffer, 5), 0u);
  istream_destroy(in);

  // A null buffer with length 0 makes a valid empty stream.
  istream_t* empty = istream_create_memory(nullptr, 0);
  EXPECT_EQ(istream_read_len(empty, buffer, 5), 0u);
  istream_destroy(empty);
}

TEST(MemoryOutput, GrowableStreamGrowsAndTerminates) {
  char* data = nullptr;
  uint64_t length = 0;
  ostream_t* out = ostream_create_memory(&data, &length);
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    std::string piece = "piece " + std::to_string(i) + ";";
    EXPECT_EQ(ostream_write_string(out, piece.c_str()), piece.size());
    expected += piece;
    // The caller's length is kept current after every write, not only at finalize.
    EXPECT_EQ(length, expected.size());
  }
  // Finalize reports the total byte count as an int.
  EXPECT_EQ(ostream_memory_finalize(out), static_cast<int>(expected.size()));
  EXPECT_EQ(ostream_destroy(out), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, length), expected);
  // The grown buffer holds a terminator one past the length, and the caller frees it with free.
  EXPECT_EQ(data[length], '\0');
  free(data);
}

TEST(MemoryOutput, GrowableStreamTerminatesAnExactlyFullBuffer) {
  struct Case {
    uint64_t first_write;
    uint64_t initial_capacity;  // of a malloc'd buffer handed to the stream; 0: none
  } cases[] = {{0, 0}, {10, 0}, {1024, 0}, {3000, 0}, {8, 8}, {9, 8}};
  for (const Case& c : cases) {
    char* data = c.initial_capacity ? static_cast<char*>(malloc(c.initial_capacity)) : nullptr;
    uint64_t length = c.initial_capacity;
    ostream_t* out = ostream_create_memory(&data, &length);
    // Creation resets the length to 0 even when a buffer of initial_capacity bytes is handed in.
    EXPECT_EQ(length, 0u);
    std::string bytes(c.first_write, 'z');
    EXPECT_EQ(ostream_write_len(out, bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(ostream_destroy(out), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, c.first_write);
    // Destroy alone, with no finalize, terminates the data, so reading it as a C string gives
    // exactly the written bytes.
    EXPECT_EQ(std::string(data), bytes);
    free(data);
  }
}

TEST(MemoryOutput, FixedStreamTakesOnlyWhatFits) {
  char buffer[9];
  buffer[8] = '#';
  char* data = buffer;
  uint64_t length = 8;
  // The third argument 0 gives a fixed stream over the caller's 8 bytes, which never grows.
  ostream_t* out = ostream_create_memory2(&data, &length, 0);
  EXPECT_EQ(ostream_write_len(out, "abcde", 5), 5u);
  // After "abcde" only 3 of the next 5 bytes fit, and a write at the capacity gets 0.
  EXPECT_EQ(ostream_write_len(out, "fghij", 5), 3u);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(ostream_write_len(out, "k", 1), 0u);
  EXPECT_EQ(ostream_memory_finalize(out), 8);
  EXPECT_EQ(ostream_destroy(out), 0);
  EXPECT_EQ(data, buffer);
  EXPECT_EQ(std::string(buffer, 9), "abcdefgh#");  // no terminator past the capacity

  length = 8;
  out = ostream_create_memory2(&data, &length, 0);
  ostream_write_len(out, "xyz", 3);
  EXPECT_EQ(ostream_destroy(out), 0);
  // With room to spare, destroy puts the terminator right after "xyz", inside the capacity.
  EXPECT_STREQ(buffer, "xyz");
}

TEST(StandardStreams, OutputFailureShowsOnDestroy) {
  {
    test_support::Capture out(stdout);
    ostream_t* stream = ostream_create_stdout();
    EXPECT_EQ(ostream_write_string(stream, "visible"), 7u);
    EXPECT_EQ(ostream_destroy(stream), 0);
    EXPECT_EQ(out.text(), "visible");
  }
  {
    test_support::Capture out(stdout, test_support::open_dev_full());
    ostream_t* stream = ostream_create_stdout();
    // Standard output may hold the bytes in its buffer, so the full device shows only as -1 from
    // destroy.
    ostream_write_len(stream, "abc", 3);
    EXPECT_EQ(ostream_destroy(stream), -1);
  }
  {
    test_support::Capture err(stderr, test_support::open_dev_full());
    ostream_t* stream = ostream_create_stderr();
    // Standard error is unbuffered, so the write itself comes up short before destroy also reports
    // -1.
    EXPECT_LT(ostream_write_len(stream, "abc", 3), 3u);
    EXPECT_EQ(ostream_destroy(stream), -1);
  }
}

TEST(StandardStreams, InputReadsStandardInputWithoutSeeking) {
  FILE* source = tmpfile();
  ASSERT_NE(source, nullptr);
  fputs("typed", source);
  fflush(source);
  rewind(source);
  // Descriptor 0 is pointed at the temp file and restored at the end; clearerr drops any earlier
  // end-of-file state on stdin.
  int saved = dup(0);
  dup2(fileno(source), 0);
  clearerr(stdin);
  istream_t* in = istream_create_stdin();
  char buffer[16];
  EXPECT_EQ(istream_read_len(in, buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "typed");
  // Seeking standard input is refused even though the file behind it could seek.
  EXPECT_EQ(istream_seek_pos(in, 0, 0), -1);
  istream_destroy(in);
  dup2(saved, 0);
  close(saved);
  fclose(source);
}

TEST(Streams, NullStreamsDoNothing) {
  char buffer[4];
  // A null stream reads and writes 0 bytes, seek returns -1, and destroy returns 0.
  EXPECT_EQ(istream_read_len(nullptr, buffer, 4), 0u);
  EXPECT_EQ(istream_seek_pos(nullptr, 0, 0), -1);
  istream_destroy(nullptr);
  EXPECT_EQ(ostream_write_len(nullptr, "a", 1), 0u);
  EXPECT_EQ(ostream_destroy(nullptr), 0);
}

}  // namespace
