/*
 * Unit tests for the toolbox's basic types: Error with its live-instance count and fixed kind
 * numbers, the string helpers, the escaped and masked printable rule, and the String and
 * StringArray holders. Each holder takes text with copy_from, replaces it with update_from and
 * frees it with release, and the death test shows which of these calls end the program when made
 * in the wrong state.
 */
#include "toolbox/basic_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shown_cases.h"

namespace {

// Every constructed Error, copies included, raises throwing_count and every destroyed one lowers
// it; is_throwing is true while any is alive. Two made here plus one copy give 3, and leaving the
// block brings it back to 0.
TEST(ErrorTest, CountsEveryLiveErrorIncludingCopies) {
  ASSERT_FALSE(Error::is_throwing());
  {
    Error first(Error::io_failure, "disk");
    EXPECT_TRUE(Error::is_throwing());
    Error second(Error::parse_failure, "short");
    EXPECT_EQ(Error::throwing_count, 2);
    Error copy(first);
    EXPECT_EQ(Error::throwing_count, 3);
  }
  EXPECT_EQ(Error::throwing_count, 0);
  EXPECT_FALSE(Error::is_throwing());
}

TEST(ErrorTest, CopyOwnsItsText) {
  // Made on the heap so it can be deleted while the copy lives; the copy's text outlasts it only
  // because the copy holds its own message pointer.
  Error* source = new Error(Error::io_failure, "lost connection");
  Error copy(*source);
  EXPECT_NE(copy.message, source->message);
  delete source;
  EXPECT_EQ(copy.type, Error::io_failure);
  EXPECT_STREQ(copy.message, "lost connection");
}

// The thrown object lives until the catch handler ends, so it is counted inside the handler and no
// longer after it; kind 5 is illegal_value.
TEST(ErrorTest, ThrownErrorStaysCountedUntilHandlerEnds) {
  try {
    throw Error(Error::illegal_value, "illegal value for natural number");
  } catch (Error& error) {
    EXPECT_TRUE(Error::is_throwing());
    EXPECT_EQ(Error::throwing_count, 1);
    EXPECT_EQ(static_cast<uint32_t>(error.type), 5u);
  }
  EXPECT_FALSE(Error::is_throwing());
}

TEST(ErrorTest, KindNumbersAreFixed) {
  EXPECT_EQ(static_cast<uint32_t>(Error::entry_not_found), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Error::entry_exists), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Error::illegal_value), 5u);
  EXPECT_EQ(static_cast<uint32_t>(Error::invalid_state), 6u);
  EXPECT_EQ(static_cast<uint32_t>(Error::parse_failure), 7u);
  EXPECT_EQ(static_cast<uint32_t>(Error::io_failure), 10u);
  EXPECT_EQ(static_cast<uint32_t>(Error::unknown_encoding), 11u);
}

TEST(StringFunctionsTest, Equal) {
  EXPECT_TRUE(equal("", ""));
  EXPECT_FALSE(equal("a", "A"));
  EXPECT_TRUE(equal("image", "image"));
}

// Bytes compare as unsigned values: "B" sorts before "a" as 66 < 97, byte 200 sorts after "z"
// (122) where a signed char would be negative, and a proper prefix, the empty string included,
// sorts first.
TEST(StringFunctionsTest, ByteArrayComparatorIsUnsignedBytewise) {
  ByteArrayComparator less;
  const char high[] = {static_cast<char>(200), 'a', 0};
  struct {
    const char* left;
    const char* right;
    bool expected;
  } cases[] = {
      {"B", "a", true},  {"a", "B", false}, {"a", "ab", true}, {"ab", "a", false},
      {"z", high, true}, {high, "z", false}, {"a", "a", false}, {"", "a", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(less(c.left, c.right), c.expected) << c.left << " < " << c.right;
  }
}

TEST(StringFunctionsTest, CopyStringStoresAndReturnsCopy) {
  char* destination = nullptr;
  const char* source = "stack";
  // The new copy is both stored through the first argument and returned, and is released with
  // free.
  char* result = copy_string(&destination, source);
  EXPECT_EQ(result, destination);
  EXPECT_NE(result, source);
  EXPECT_STREQ(result, "stack");
  free(result);
}

TEST(PrintableTest, FollowsTheSharedRule) {
  for (const ShownCase& c : kShownCases) {
    // The one-argument call gives the escaped form, checked against the same shared table as
    // SHOWN_MASKED.
    EXPECT_EQ(printable(c.text), c.escaped) << testing::PrintToString(c.text);
    EXPECT_EQ(printable(c.text, SHOWN_MASKED), c.masked) << testing::PrintToString(c.text);
  }
}

// A cut to a room ends before the first shown character that would not fit whole.
TEST(PrintableTest, CutsOnlyBetweenShownCharacters) {
  // Escaped widths: a and b one each, \001 four, the pair \302\233 eight as one shown character, c
  // one, ending at 2, 6, 14 and 15; limit 13 keeps only "ab\001". Masked, \x01 and the pair show
  // as one ? each.
  const char text[] = "ab\x01\xC2\x9B" "c";  // shown: ab\\001\\302\\233c
  const struct {
    size_t limit;
    const char* escaped;
    const char* masked;
  } cases[] = {
      {0, "", ""},
      {2, "ab", "ab"},
      {3, "ab", "ab?"},
      {5, "ab", "ab??c"},
      {6, "ab\\001", "ab??c"},
      {13, "ab\\001", "ab??c"},
      {14, "ab\\001\\302\\233", "ab??c"},
      {15, "ab\\001\\302\\233c", "ab??c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printable(text, SHOWN_ESCAPED, c.limit), c.escaped) << c.limit;
    EXPECT_EQ(printable(text, SHOWN_MASKED, c.limit), c.masked) << c.limit;
  }
}

TEST(StringTest, CopyUpdateRelease) {
  String text;
  EXPECT_EQ(text.get_unmanaged_string(), nullptr);
  text.copy_from("one");
  EXPECT_STREQ(text.get_unmanaged_string(), "one");
  text.update_from("two");
  EXPECT_STREQ(text.get_unmanaged_string(), "two");
  text.release();
  EXPECT_EQ(text.get_unmanaged_string(), nullptr);
}

TEST(StringArrayTest, BoundsAndRelease) {
  const char* names[] = {"web", "db", ""};
  StringArray array;
  // Copies the strings themselves, as the pointer check shows; an index at or past the size gives
  // a null pointer.
  array.copy_from(names, 3);
  EXPECT_EQ(array.get_size(), 3u);
  EXPECT_STREQ(array.get_unmanaged_string(0), "web");
  EXPECT_STREQ(array.get_unmanaged_string(2), "");
  EXPECT_EQ(array.get_unmanaged_string(3), nullptr);
  EXPECT_NE(array.get_unmanaged_strings()[0], names[0]);
  array.update_from(names, 1);
  EXPECT_EQ(array.get_size(), 1u);
  EXPECT_EQ(array.get_unmanaged_string(1), nullptr);
  array.release();
  array.release();
  EXPECT_EQ(array.get_size(), 0u);

  StringArray empty;
  empty.copy_from(names, 0);
  EXPECT_EQ(empty.get_size(), 0u);
  EXPECT_EQ(empty.get_unmanaged_string(0), nullptr);
}

// The source may lie inside the holder's own storage: it must be read before that is freed.
TEST(StringTest, UpdateFromItsOwnText) {
  String text;
  text.copy_from("stack web on node seven");
  text.update_from(text.get_unmanaged_string());
  EXPECT_STREQ(text.get_unmanaged_string(), "stack web on node seven");
  text.update_from(text.get_unmanaged_string() + 6);
  EXPECT_STREQ(text.get_unmanaged_string(), "web on node seven");
}

TEST(StringArrayTest, UpdateFromItsOwnStrings) {
  const char* names[] = {"web", "db", "cache"};
  StringArray array;
  array.copy_from(names, 3);
  // The source is the array's own second and third pointers, so it shrinks to "db", "cache" from
  // text it is about to free.
  array.update_from(array.get_unmanaged_strings() + 1, 2);
  ASSERT_EQ(array.get_size(), 2u);
  EXPECT_STREQ(array.get_unmanaged_string(0), "db");
  EXPECT_STREQ(array.get_unmanaged_string(1), "cache");
  array.update_from(array.get_unmanaged_strings(), 2);
  ASSERT_EQ(array.get_size(), 2u);
  EXPECT_STREQ(array.get_unmanaged_string(0), "db");
  EXPECT_STREQ(array.get_unmanaged_string(1), "cache");
}

using StringDeathTest = ::testing::Test;

// EXPECT_DEATH runs each block in a child process and matches the assertion text on its standard
// error, so the aborts do not end the test program.
TEST_F(StringDeathTest, MisuseEndsTheProgramNamingTheCondition) {
  EXPECT_DEATH(
      {
        String text;
        text.update_from("x");
      },
      "Assertion `this->_dontaccess' failed");
  EXPECT_DEATH(
      {
        String text;
        text.copy_from("x");
        text.copy_from("y");
      },
      "Assertion `!this->_dontaccess' failed");
  EXPECT_DEATH(
      {
        String text;
        text.release();
      },
      "Assertion `this->_dontaccess' failed");
  EXPECT_DEATH(
      {
        const char* names[] = {"a"};
        StringArray array;
        array.copy_from(names, 1);
        array.copy_from(names, 1);
      },
      "Assertion `!this->_dontaccess' failed");
}

}  // namespace
