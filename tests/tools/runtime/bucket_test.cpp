/*
 * Exercises bucket_t, a growable text buffer, through appends of text, single characters, integers
 * and null-terminated argument lists, and through drop, cstring and release. Bucket wraps one and
 * releases it at scope exit. In every case here, growth happens when the text plus its terminator
 * no longer fits, and the new capacity is the new length plus 64; an empty bucket gets 64 bytes at
 * its first use. The cases also pin that null buckets or texts change nothing and that a released
 * bucket can be used again.
 */
#include "runtime/bucket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A bucket that releases itself, so a failing assertion does not leak.
struct Bucket {
  bucket_t b;
  Bucket() { bucket_nil(&b); }
  ~Bucket() { bucket_release(&b); }
  std::string text() { return bucket_cstring(&b); }
};

// Capacity must hold length + 1 for the terminator: 63 bytes fit in 64, 64 bytes need 65 and get
// 64 + 64 = 128, and 200 get 200 + 64 = 264.
TEST(Bucket, AppendKeepsRoomForTheTerminator) {
  struct Case {
    uint64_t length;
    uint64_t capacity;
  } cases[] = {{0, 64}, {3, 64}, {63, 64}, {64, 128}, {200, 264}};
  for (const Case& c : cases) {
    Bucket bucket;
    std::string text(c.length, 'x');
    EXPECT_EQ(bucket_append(&bucket.b, text.c_str()), &bucket.b);
    EXPECT_EQ(bucket.b.capacity, c.capacity) << c.length;
    EXPECT_EQ(bucket.b.length, c.length);
    EXPECT_EQ(bucket.text(), text);
  }
}

TEST(Bucket, GrowthLeaves64SpareBytesAcrossAppends) {
  Bucket bucket;
  bucket_append(&bucket.b, std::string(60, 'a').c_str());
  bucket_append(&bucket.b, "bcd");  // 63: still fits the first 64 bytes
  EXPECT_EQ(bucket.b.capacity, 64u);
  bucket_append(&bucket.b, "e");  // 64 bytes of text need 128
  EXPECT_EQ(bucket.b.capacity, 128u);
  bucket_append(&bucket.b, std::string(100, 'f').c_str());
  // 164 bytes of text need 165, more than 128, so the capacity becomes 164 + 64 = 228.
  EXPECT_EQ(bucket.b.capacity, 164u + 64u);
  EXPECT_EQ(bucket.text(), std::string(60, 'a') + "bcde" + std::string(100, 'f'));
}

// 63 pushes fill 63 of the 64 bytes, leaving the terminator's slot; the 64th push makes the length
// reach the capacity and grows it to 64 + 64.
TEST(Bucket, PushGrowsWhenTheLengthReachesTheCapacity) {
  Bucket bucket;
  std::string expected;
  for (int i = 0; i < 63; ++i) {
    bucket_push(&bucket.b, static_cast<char>('a' + i % 26));
    expected += static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(bucket.b.capacity, 64u);
  bucket_push(&bucket.b, '!');
  EXPECT_EQ(bucket.b.capacity, 128u);
  EXPECT_EQ(bucket.b.length, 64u);
  EXPECT_EQ(bucket.text(), expected + "!");
}

// INT64_MIN's magnitude does not fit in int64_t, so that case checks that the most negative value
// is still written in full.
TEST(Bucket, AppendIntWritesDecimal) {
  struct Case {
    int64_t number;
    const char* text;
  } cases[] = {{-120, "-120"},
               {0, "0"},
               {7, "7"},
               {-9, "-9"},
               {10, "10"},
               {INT64_MAX, "9223372036854775807"},
               {INT64_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) {
    Bucket bucket;
    bucket_append(&bucket.b, "n=");
    bucket_append_int(&bucket.b, c.number);
    EXPECT_EQ(bucket.text(), std::string("n=") + c.text);
  }
}

TEST(Bucket, AppendvAppendsUpToTheNull) {
  Bucket bucket;
  // The argument list ends at a null pointer cast to char*, so the variadic reader sees a
  // pointer-sized null; an empty string in the list adds nothing.
  bucket_appendv(&bucket.b, "3", ".", "14", (char*)nullptr);
  EXPECT_EQ(bucket.text(), "3.14");
  bucket_appendv(&bucket.b, "", (char*)nullptr);
  EXPECT_EQ(bucket.text(), "3.14");
}

// Drop removes up to n bytes from the end, clamped to the length (10 on a 2-byte text gives 0),
// and keeps the 64-byte storage.
TEST(Bucket, DropKeepsTheStorage) {
  Bucket bucket;
  bucket_append(&bucket.b, "abc");
  bucket_drop(&bucket.b, 0);
  EXPECT_EQ(bucket.text(), "abc");
  bucket_drop(&bucket.b, 1);
  EXPECT_EQ(bucket.text(), "ab");
  bucket_drop(&bucket.b, 10);
  EXPECT_EQ(bucket.b.length, 0u);
  EXPECT_EQ(bucket.b.capacity, 64u);
  ASSERT_NE(bucket.b.data, nullptr);
  EXPECT_EQ(bucket.text(), "");

  Bucket bare;  // nothing to terminate: stays without storage
  bucket_drop(&bare.b, 3);
  EXPECT_EQ(bare.b.data, nullptr);
}

TEST(Bucket, CstringGivesStorageAndReleaseEmptiesTheBucket) {
  Bucket bucket;
  // Asking for the C string of an empty bucket allocates the first 64 bytes, so a valid empty
  // string can be returned.
  EXPECT_STREQ(bucket_cstring(&bucket.b), "");
  EXPECT_EQ(bucket.b.capacity, 64u);
  EXPECT_EQ(bucket.b.length, 0u);
  bucket_release(&bucket.b);
  EXPECT_EQ(bucket.b.data, nullptr);
  EXPECT_EQ(bucket.b.capacity, 0u);
  EXPECT_EQ(bucket.b.length, 0u);
  bucket_release(&bucket.b);  // again: nothing to free
  bucket_append(&bucket.b, "reused");
  EXPECT_EQ(bucket.text(), "reused");
}

// Each operation given a null bucket returns null, and releasing null is allowed.
TEST(Bucket, NullArgumentsChangeNothing) {
  Bucket bucket;
  bucket_append(&bucket.b, nullptr);
  EXPECT_EQ(bucket.b.data, nullptr);  // no storage for a null text

  EXPECT_EQ(bucket_push(nullptr, 'a'), nullptr);
  EXPECT_EQ(bucket_append(nullptr, "a"), nullptr);
  EXPECT_EQ(bucket_appendv(nullptr, "a", "b", (char*)nullptr), nullptr);
  EXPECT_EQ(bucket_append_int(nullptr, 5), nullptr);
  EXPECT_EQ(bucket_drop(nullptr, 1), nullptr);
  EXPECT_EQ(bucket_cstring(nullptr), nullptr);
  bucket_release(nullptr);
}

TEST(Bucket, MovingTheMembersMovesOwnership) {
  Bucket source;
  bucket_append(&source.b, "moved");
  Bucket target;
  // Copying the struct makes both hold the same storage; nil on the source leaves only the target
  // to release it, where otherwise both destructors would release the same storage.
  target.b = source.b;
  bucket_nil(&source.b);
  EXPECT_EQ(target.text(), "moved");
}

}  // namespace
