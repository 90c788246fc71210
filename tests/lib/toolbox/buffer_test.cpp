#include "toolbox/buffer.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "toolbox/instream_imp.h"

namespace {

std::string unread(const Buffer& buffer) {
  return std::string(buffer.get_unmanaged_array(), buffer.length());
}

TEST(BufferTest, EmptyBufferLendsEmptyString) {
  Buffer buffer(0);
  EXPECT_EQ(buffer.capacity(), 0u);
  EXPECT_EQ(buffer.length(), 0u);
  ASSERT_NE(buffer.get_unmanaged_array(), nullptr);
  EXPECT_STREQ(buffer.get_unmanaged_array(), "");
}

TEST(BufferTest, CapacityDoublesFromEightOrFromInitialCapacity) {
  struct {
    uint64_t initial;
    std::vector<uint64_t> appends;
    uint64_t expected_capacity;
  } cases[] = {
      {0, {3}, 8},       {0, {8}, 8},       {0, {9}, 16},     {0, {5, 5, 5, 5}, 32},
      {5, {20}, 20},     {5, {5}, 5},       {5, {6}, 10},     {5, {4, 4, 4}, 20},
      {1024, {1}, 1024}, {3, {100}, 192},
  };
  for (const auto& c : cases) {
    Buffer buffer(c.initial);
    std::string expected;
    for (uint64_t count : c.appends) {
      std::string piece(count, static_cast<char>('a' + expected.size() % 26));
      buffer.append(piece.data(), piece.size());
      expected += piece;
    }
    EXPECT_EQ(buffer.capacity(), c.expected_capacity) << "initial " << c.initial;
    EXPECT_EQ(unread(buffer), expected) << "initial " << c.initial;
  }
}

// reserve sizes the block exactly for what the caller says will follow; prepare and commit fill
// the room in place and grow by doubling like append.
TEST(BufferTest, ReserveSizesExactlyAndPrepareFillsInPlace) {
  Buffer buffer(0);
  buffer.append("ab", 2);
  buffer.reserve(1000);
  EXPECT_EQ(buffer.capacity(), 1002u);
  EXPECT_EQ(buffer.room(), 1000u);
  buffer.reserve(10);  // room enough: nothing moves
  EXPECT_EQ(buffer.capacity(), 1002u);

  char* room = buffer.prepare(3);
  EXPECT_EQ(room, buffer.get_unmanaged_array() + 2);
  memcpy(room, "cde", 3);
  buffer.commit(3);
  EXPECT_EQ(unread(buffer), "abcde");
  EXPECT_EQ(buffer.room(), 997u);

  memcpy(buffer.prepare(1000), std::string(1000, 'x').data(), 1000);
  EXPECT_EQ(buffer.capacity(), 2004u);
  buffer.commit(1000);
  EXPECT_EQ(unread(buffer), "abcde" + std::string(1000, 'x'));
  buffer.append("y", 1);
  EXPECT_EQ(buffer.capacity(), 2004u);
  EXPECT_DEATH(buffer.commit(buffer.room() + 1), "");
}

TEST(BufferTest, ConsumeAdvancesOverUnreadBytes) {
  Buffer buffer(0);
  buffer.append("hello", 5);
  buffer.consume(2);
  EXPECT_EQ(buffer.length(), 3u);
  EXPECT_EQ(unread(buffer), "llo");
  buffer.consume(3);
  EXPECT_EQ(buffer.length(), 0u);
  // Consumed bytes stay in the block and still count for growth.
  buffer.append("abcd", 4);
  EXPECT_EQ(buffer.capacity(), 16u);
  EXPECT_EQ(unread(buffer), "abcd");
}

TEST(BufferTest, ConsumingMoreThanUnreadIsAFault) {
  Buffer buffer(0);
  buffer.append("ab", 2);
  EXPECT_DEATH(buffer.consume(3), "count <= length\\(\\)");
}

TEST(BufferTest, AppendingABufferCopiesItsConsumedBytesToo) {
  Buffer source(0);
  source.append("header:body", 11);
  source.consume(7);
  Buffer target(0);
  target.append(">", 1);
  target.append(source);
  EXPECT_EQ(unread(target), ">header:body");

  Buffer empty(0);
  target.append(empty);
  EXPECT_EQ(unread(target), ">header:body");
}

TEST(BufferTest, AppendingFromItsOwnBlockSurvivesGrowth) {
  Buffer buffer(0);
  buffer.append("abcdefgh", 8);  // full: the next append moves the block
  buffer.append(buffer.get_unmanaged_array(), 8);
  EXPECT_EQ(unread(buffer), "abcdefghabcdefgh");
  buffer.append(buffer);
  EXPECT_EQ(unread(buffer), "abcdefghabcdefghabcdefghabcdefgh");
}

TEST(BufferTest, ReleaseEmptiesAndRestartsGrowthFromEight) {
  Buffer untouched(0);
  untouched.release();
  EXPECT_EQ(untouched.capacity(), 0u);

  Buffer buffer(100);
  buffer.append("hello", 5);
  buffer.consume(2);
  buffer.release();
  EXPECT_EQ(buffer.capacity(), 0u);
  // The offset goes too, so the unread count cannot wrap.
  EXPECT_EQ(buffer.length(), 0u);
  EXPECT_STREQ(buffer.get_unmanaged_array(), "");
  buffer.append("xyz", 3);
  EXPECT_EQ(buffer.capacity(), 8u);
  EXPECT_EQ(unread(buffer), "xyz");
}

// Every way of growing the block runs out of memory the same way.
TEST(BufferTest, SizesBeyondSixtyFourBitsRunOutOfMemory) {
  struct {
    const char* operation;
    std::function<void(Buffer*, uint64_t)> grow;
    std::vector<uint64_t> counts;  // each fails its check before any allocation
  } cases[] = {
      {"append", [](Buffer* buffer, uint64_t count) { buffer->append("x", count); },
       {UINT64_MAX, UINT64_MAX - 2, (UINT64_MAX / 2) + 2}},
      {"reserve", [](Buffer* buffer, uint64_t count) { buffer->reserve(count); }, {UINT64_MAX, UINT64_MAX - 2}},
      {"prepare", [](Buffer* buffer, uint64_t count) { buffer->prepare(count); },
       {UINT64_MAX, UINT64_MAX - 2, (UINT64_MAX / 2) + 2}},
  };
  for (const auto& c : cases) {
    for (uint64_t count : c.counts) {
      SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(count));
      Buffer buffer(0);
      buffer.append("abc", 3);
      testing::internal::CaptureStderr();
      const char* thrown = nullptr;
      try {
        // Never read: the size check fails before any byte is copied.
        c.grow(&buffer, count);
      } catch (const char* text) {
        thrown = text;
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of memory!\n");
      ASSERT_NE(thrown, nullptr);
      EXPECT_STREQ(thrown, "Out of memory!");
      EXPECT_EQ(buffer.capacity(), 0u);
      EXPECT_EQ(buffer.length(), 0u);
      buffer.append("ok", 2);
      EXPECT_EQ(unread(buffer), "ok");
    }
  }
}

// ---- large blocks ----

constexpr uint64_t kMiB = uint64_t{1} << 20;

std::string read_text(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether the kernel hands out transparent huge pages for advised memory.
bool huge_pages_offered() {
  std::string setting = read_text("/sys/kernel/mm/transparent_hugepage/enabled");
  return !setting.empty() && setting.find("[never]") == std::string::npos;
}

// The kernel mapping that holds an address: its end, its VmFlags line and whether it is the
// program break's heap.
struct Mapping {
  uintptr_t end = 0;
  std::string flags;
  bool heap = false;
};

Mapping mapping_at(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  std::istringstream smaps(read_text("/proc/self/smaps"));
  std::string line;
  Mapping mapping;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    if (sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = start <= at && at < end;
      if (inside) {
        mapping.end = end;
        mapping.heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
      }
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      mapping.flags = line;
      return mapping;
    }
  }
  return mapping;
}

// Whether a large block lies in one kernel mapping advised for huge pages: mremap moves only
// what lies in one mapping, so a block split across several would be copied when it grows.
bool one_advised_mapping(const Buffer& buffer) {
  const char* block = buffer.get_unmanaged_array() - buffer.consumed();
  Mapping mapping = mapping_at(block);
  return reinterpret_cast<uintptr_t>(block) + buffer.capacity() <= mapping.end &&
         mapping.flags.find(" hg") != std::string::npos;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM", "VmSize"), in bytes; 0 when missing.
uint64_t status_bytes(const char* name) {
  std::string status = read_text("/proc/self/status");
  size_t at = status.find(std::string(name) + ":");
  if (at == std::string::npos) return 0;
  return strtoull(status.c_str() + at + strlen(name) + 1, nullptr, 10) * 1024;
}

// Starts the high-water mark of resident memory (VmHWM) afresh; false where /proc cannot.
bool reset_peak() {
  FILE* clear = fopen("/proc/self/clear_refs", "w");
  return clear != nullptr && fputs("5", clear) >= 0 && fclose(clear) == 0;
}

// How far the high-water mark rose above a resident size read after reset_peak. The kernel's
// counts are approximate, so the mark may read a little below it.
uint64_t peak_rise_since(uint64_t resident) {
  const uint64_t peak = status_bytes("VmHWM");
  return peak > resident ? peak - resident : 0;
}

// Bytes that differ from their neighbours and from page to page, so that a byte copied to the
// wrong place or a page lost in a move shows.
char pattern_at(uint64_t position) { return static_cast<char>(position % 251); }

struct Step {
  enum Kind { append, reserve, fill, consume, append_own } kind;
  uint64_t count;  // unused by append_own, which appends the buffer's own unread bytes
};

// Large blocks grow, are reserved and keep their bytes and offset as small ones do; where the
// kernel offers huge pages, they start on a 2 MiB boundary, each one advised mapping.
TEST(BufferTest, LargeBlocksKeepTheContracts) {
  struct {
    const char* label;
    uint64_t initial;
    std::vector<Step> steps;
    uint64_t expected_capacity;
  } cases[] = {
      {"doubling below the threshold", 0, {{Step::append, 3 * kMiB / 2}}, 2 * kMiB},
      {"reserve just below the threshold", 0, {{Step::append, 1}, {Step::reserve, 4 * kMiB - 2}}, 4 * kMiB - 1},
      {"reserve at the threshold", 0, {{Step::append, 1}, {Step::reserve, 4 * kMiB - 1}}, 4 * kMiB},
      {"doubling from nothing into a large block and on", 0,
       {{Step::append, 3 * kMiB}, {Step::append, 2 * kMiB}}, 8 * kMiB},
      {"doubling from the initial capacity", 5, {{Step::append, 5 * kMiB + 1}}, 10 * kMiB},
      {"exact reserve, then doubling from it", 0,
       {{Step::append, 2}, {Step::reserve, 5 * kMiB}, {Step::append, 5 * kMiB}, {Step::append, 1}},
       10 * kMiB + 4},
      {"offset kept across the move", 0,
       {{Step::append, kMiB}, {Step::consume, 1000}, {Step::append, 4 * kMiB}}, 8 * kMiB},
      {"filled in place across the move", 0,
       {{Step::fill, 3 * kMiB}, {Step::consume, 10}, {Step::fill, 3 * kMiB}}, 8 * kMiB},
      {"own unread bytes appended across the move", 0,
       {{Step::append, 3 * kMiB}, {Step::consume, 5}, {Step::append_own, 0}}, 8 * kMiB},
      {"constructed large", 6 * kMiB, {{Step::append, 6 * kMiB}, {Step::append, 1}}, 12 * kMiB},
  };
  const bool huge = huge_pages_offered();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Buffer buffer(c.initial);
    std::string stored;  // what the buffer must hold, its consumed bytes included
    uint64_t consumed = 0;
    for (const Step& step : c.steps) {
      std::string piece(step.count, 0);
      for (uint64_t i = 0; i < step.count; ++i) piece[i] = pattern_at(stored.size() + i);
      switch (step.kind) {
        case Step::append:
          buffer.append(piece.data(), piece.size());
          stored += piece;
          break;
        case Step::reserve:
          buffer.reserve(step.count);
          break;
        case Step::fill:
          memcpy(buffer.prepare(step.count), piece.data(), piece.size());
          buffer.commit(step.count);
          stored += piece;
          break;
        case Step::consume:
          buffer.consume(step.count);
          consumed += step.count;
          break;
        case Step::append_own:
          buffer.append(buffer.get_unmanaged_array(), buffer.length());
          stored += stored.substr(consumed);
          break;
      }
    }
    EXPECT_EQ(buffer.capacity(), c.expected_capacity);
    EXPECT_EQ(buffer.consumed(), consumed);
    ASSERT_EQ(buffer.length(), stored.size() - consumed);
    EXPECT_TRUE(memcmp(buffer.get_unmanaged_array(), stored.data() + consumed, buffer.length()) == 0);
    if (huge && buffer.capacity() >= 4 * kMiB) {
      const char* block = buffer.get_unmanaged_array() - buffer.consumed();
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMiB), 0u);
      EXPECT_TRUE(one_advised_mapping(buffer)) << mapping_at(block).flags;
    }
  }
}

// Moving a large block into a larger one copies its bytes; the two blocks must not hold them
// both at once, or a buffer of half the memory would run the machine out. The peak is measured
// in a child, from a high-water mark reset just before the growth.
TEST(BufferTest, GrowingALargeBlockHoldsItsBytesOnce) {
  constexpr uint64_t kStored = 64 * kMiB;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Buffer buffer(0);
    buffer.reserve(kStored);
    memset(buffer.prepare(kStored), 'x', kStored);
    buffer.commit(kStored);
    if (!reset_peak()) _exit(10);
    const uint64_t before = status_bytes("VmRSS");
    buffer.append("y", 1);
    const uint64_t rise = peak_rise_since(before);
    if (before == 0) _exit(11);
    if (buffer.capacity() != 2 * kStored || buffer.get_unmanaged_array()[kStored - 1] != 'x') _exit(12);
    _exit(rise < kStored / 2 ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 10) GTEST_SKIP() << "no resettable peak in /proc";
  // 13: the peak grew by half the stored bytes or more.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "child status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
}

#if !defined(__SANITIZE_ADDRESS__)
// Stores count more bytes of the pattern, written in place.
void fill_pattern(Buffer* buffer, uint64_t count) {
  const uint64_t stored = buffer->consumed() + buffer->length();
  char* room = buffer->prepare(count);
  for (uint64_t i = 0; i < count; ++i) room[i] = pattern_at(stored + i);
  buffer->commit(count);
}

// Reads count bytes of the pattern from a pipe, as a whole stream, into buffer. The writer is a
// process of its own, so that it takes none of the reader's address space.
void read_pattern_from_pipe(Buffer* buffer, uint64_t count) {
  int ends[2];
  if (pipe(ends) != 0) _exit(20);
  pid_t writer = fork();
  if (writer < 0) _exit(21);
  if (writer == 0) {
    close(ends[0]);
    char piece[1 << 16];
    for (uint64_t at = 0; at < count; at += sizeof piece) {
      for (uint64_t i = 0; i < sizeof piece; ++i) piece[i] = pattern_at(at + i);
      uint64_t want = std::min<uint64_t>(sizeof piece, count - at);
      for (uint64_t sent = 0; sent < want;) {
        ssize_t wrote = write(ends[1], piece + sent, want - sent);
        if (wrote <= 0) _exit(1);
        sent += static_cast<uint64_t>(wrote);
      }
    }
    _exit(0);
  }
  close(ends[1]);
  FILE* file = fdopen(ends[0], "rb");
  if (file == nullptr) _exit(22);
  {
    InstreamFSImpl stream(file);
    stream.stream().read(false, buffer);
  }
  fclose(file);
  int status = 0;
  if (waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(23);
}
#endif

// A block grows wherever malloc and realloc grew it: a large one with the address space of the
// added bytes alone, its pages moved rather than copied, so the stored bytes are held once. Each
// case runs in a child whose address space ends headroom above what it uses once it holds its
// first bytes (not under AddressSanitizer, which needs a vast address space of its own). A block
// that realloc grew large under the limit, with no room for a mapping, keeps growing with
// realloc once the limit is lifted.
//
// realloc moves pages only of a block that malloc mapped; one carved from malloc's heap it
// copies. The child inherits the heap of the tests that ran before it: malloc raises its mapping
// threshold (up to 32 MiB) as mapped blocks are freed, takes blocks below it from the heap, and
// keeps up to twice that free at the heap's top, where it carves even a block above a lowered
// threshold. So the child lowers the threshold to 128 KiB and hands the free top back before it
// takes a block, and checks that the block it grows is not in the heap.
TEST(BufferTest, LargeBlocksGrowWhereReallocGrewThem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
  struct {
    const char* label;
    uint64_t held;      // bytes of the pattern stored first, in a block reserved to fit them
    uint64_t headroom;  // address space left beyond what the child then uses
    std::function<void(Buffer*)> grow;
    uint64_t expected_length;
    uint64_t expected_capacity;
    uint64_t peak_rise_below;  // resident memory the growth may add (a copy would exceed it)
    bool one_mapping;          // grown into one advised mapping where huge pages are offered
    // Bytes of the pattern then stored under the limit, in a block grown exactly to fit them,
    // after which the limit is lifted for the growth; 0: the growth runs under the limit.
    uint64_t added_under_limit = 0;
  } cases[] = {
      {"a byte after 64 MiB, 70 MiB left", 64 * kMiB, 70 * kMiB,
       [](Buffer* buffer) {
         const char byte = pattern_at(64 * kMiB);
         buffer->append(&byte, 1);
       },
       64 * kMiB + 1, 128 * kMiB, 32 * kMiB, true},
      {"exact reserve after 64 MiB, 70 MiB left", 64 * kMiB, 70 * kMiB,
       [](Buffer* buffer) { buffer->reserve(64 * kMiB); }, 64 * kMiB, 128 * kMiB, 32 * kMiB, true},
      {"100 MiB read from a pipe, 150 MiB left", 0, 150 * kMiB,
       [](Buffer* buffer) { read_pattern_from_pipe(buffer, 100 * kMiB); }, 100 * kMiB, 128 * kMiB,
       132 * kMiB, true},
      {"64 MiB taken fresh, 65 MiB left", 0, 65 * kMiB,
       [](Buffer* buffer) {
         buffer->reserve(64 * kMiB);
         fill_pattern(buffer, 64 * kMiB);
       },
       64 * kMiB, 64 * kMiB, 72 * kMiB, true},
      {"a small block grown large, 12 MiB left", 3 * kMiB, 12 * kMiB,
       [](Buffer* buffer) { fill_pattern(buffer, 3 * kMiB); }, 6 * kMiB, 6 * kMiB, 16 * kMiB, true},
      // No room for the new block beside the old one: realloc's own growth.
      {"a small block grown large, 5 MiB left", 3 * kMiB, 5 * kMiB,
       [](Buffer* buffer) { fill_pattern(buffer, 3 * kMiB); }, 6 * kMiB, 6 * kMiB, 16 * kMiB, false},
      {"64 MiB released and taken again, 8 MiB left", 64 * kMiB, 8 * kMiB,
       [](Buffer* buffer) {
         buffer->release();
         buffer->reserve(64 * kMiB);
         fill_pattern(buffer, 64 * kMiB);
       },
       64 * kMiB, 64 * kMiB, 96 * kMiB, true},
      // 3 MiB grown to 24 MiB with 22 MiB left: only realloc finds room, and the block is malloc's.
      {"a byte after 24 MiB that realloc took", 3 * kMiB, 22 * kMiB,
       [](Buffer* buffer) {
         const char byte = pattern_at(24 * kMiB);
         buffer->append(&byte, 1);
       },
       24 * kMiB + 1, 48 * kMiB, 12 * kMiB, false, 21 * kMiB},
      {"exact reserve after 24 MiB that realloc took", 3 * kMiB, 22 * kMiB,
       [](Buffer* buffer) { buffer->reserve(24 * kMiB); }, 24 * kMiB, 48 * kMiB, 12 * kMiB, false, 21 * kMiB},
      {"24 MiB that realloc took, released and taken again", 3 * kMiB, 22 * kMiB,
       [](Buffer* buffer) {
         buffer->release();
         buffer->reserve(24 * kMiB);
         fill_pattern(buffer, 24 * kMiB);
       },
       24 * kMiB, 24 * kMiB, 36 * kMiB, true, 21 * kMiB},
  };
  const bool huge = huge_pages_offered();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 1) _exit(17);
      malloc_trim(0);
      Buffer buffer(0);
      if (c.held > 0) {
        buffer.reserve(c.held);
        fill_pattern(&buffer, c.held);
      }
      const uint64_t used = status_bytes("VmSize");
      if (used == 0) _exit(10);
      // The hard limit stays, so that the soft one can be lifted again.
      struct rlimit limit;
      if (getrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      limit.rlim_cur = used + c.headroom;
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      if (c.added_under_limit > 0) {
        try {
          buffer.reserve(c.added_under_limit);
        } catch (const char*) {
          _exit(18);
        }
        fill_pattern(&buffer, c.added_under_limit);
        // A mapping taken despite the limit would leave nothing of malloc's to grow.
        if (huge && one_advised_mapping(buffer)) _exit(18);
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      }
      if (buffer.capacity() > 0 && mapping_at(buffer.get_unmanaged_array() - buffer.consumed()).heap) {
        _exit(19);
      }
      const bool peak_known = reset_peak();
      const uint64_t before = status_bytes("VmRSS");
      try {
        c.grow(&buffer);
      } catch (const char*) {
        _exit(12);
      }
      const uint64_t rise = peak_rise_since(before);
      if (buffer.capacity() != c.expected_capacity || buffer.length() != c.expected_length) _exit(13);
      const char* bytes = buffer.get_unmanaged_array();
      for (uint64_t i = 0; i < c.expected_length; ++i) {
        if (bytes[i] != pattern_at(i)) _exit(14);
      }
      if (peak_known && rise >= c.peak_rise_below) {
        fprintf(stderr, "peak rose by %" PRIu64 " KiB\n", rise / 1024);
        _exit(15);
      }
      if (huge && c.one_mapping && !one_advised_mapping(buffer)) _exit(16);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // 12: out of memory; 13: another capacity or length; 14: a byte lost or moved; 15: the
    // stored bytes were held twice; 16: the block is no longer one advised mapping; 18: realloc
    // did not take the block under the limit; 19: the block lies in malloc's heap, which realloc
    // copies from; others: the child could not be set up.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
  }
#endif
}

// Every way of taking a large block, with or without a block before it, runs out of memory as
// a small one does. A child whose address space ends 64 MiB above what it uses makes a 1 GiB
// block fail (not under AddressSanitizer, which needs a vast address space of its own).
TEST(BufferTest, LargeBlocksRunOutOfMemoryAsSmallOnesDo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
  constexpr uint64_t kBeyond = 1024 * kMiB;
  struct {
    const char* label;
    uint64_t stored_before;  // bytes in the buffer when it is asked to grow
    std::function<void(Buffer*)> grow;
  } cases[] = {
      {"append to an empty buffer", 0, [](Buffer* buffer) { buffer->append("x", kBeyond); }},
      {"reserve on a small block", 1000, [](Buffer* buffer) { buffer->reserve(kBeyond); }},
      {"prepare on a large block", 8 * kMiB, [](Buffer* buffer) { buffer->prepare(kBeyond); }},
      {"reserve on a large block", 8 * kMiB, [](Buffer* buffer) { buffer->reserve(kBeyond); }},
      {"construction", 0, [](Buffer*) { Buffer large(kBeyond); }},
      // Sizes that would wrap around if rounded up to whole pages.
      {"reserve of all but a few bytes on a small block", 1000,
       [](Buffer* buffer) { buffer->reserve(UINT64_MAX - 1100); }},
      {"reserve of all but a few bytes on a large block", 8 * kMiB,
       [](Buffer* buffer) { buffer->reserve(UINT64_MAX - 8 * kMiB - 100); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Buffer buffer(0);
      std::string bytes(c.stored_before, 'b');
      buffer.append(bytes.data(), bytes.size());
      const uint64_t used = status_bytes("VmSize");
      if (used == 0) _exit(10);
      struct rlimit limit = {used + 64 * kMiB, used + 64 * kMiB};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      testing::internal::CaptureStderr();
      const char* thrown = nullptr;
      try {
        c.grow(&buffer);
      } catch (const char* text) {
        thrown = text;
      }
      std::string said = testing::internal::GetCapturedStderr();
      if (thrown == nullptr || strcmp(thrown, "Out of memory!") != 0) _exit(12);
      if (said != "Out of memory!\n") _exit(13);
      if (c.stored_before > 0 && (buffer.capacity() != 0 || buffer.length() != 0)) _exit(14);
      buffer.append("ok", 2);
      _exit(std::string(buffer.get_unmanaged_array(), buffer.length()) == "ok" ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // 12: nothing or something else thrown; 13: another text on standard error; 14: the buffer
    // kept its block; 15: the buffer is unusable afterwards.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
  }
#endif
}

}  // namespace
