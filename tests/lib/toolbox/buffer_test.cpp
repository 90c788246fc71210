#include "toolbox/buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace
