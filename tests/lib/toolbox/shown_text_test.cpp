#include "toolbox/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "shown_cases.h"

namespace {

std::string shown(const std::string& text, shown_style_t style) {
  std::string out;
  for (const char* at = text.c_str(); *at != '\0';) {
    const shown_char_t next = shown_char(at, style);
    out.append(next.bytes, next.size);
    at += next.taken;
  }
  return out;
}

// The bytes each shown character stands for, one digit per character.
std::string taken(const std::string& text, shown_style_t style) {
  std::string out;
  for (const char* at = text.c_str(); *at != '\0';) {
    const shown_char_t next = shown_char(at, style);
    out += static_cast<char>('0' + next.taken);
    at += next.taken;
  }
  return out;
}

TEST(ShownText, ShowsEachControlCharacterAndNothingElse) {
  for (const ShownCase& c : kShownCases) {
    EXPECT_EQ(shown(c.text, SHOWN_ESCAPED), c.escaped) << testing::PrintToString(c.text);
    EXPECT_EQ(shown(c.text, SHOWN_MASKED), c.masked) << testing::PrintToString(c.text);
    for (shown_style_t style : {SHOWN_ESCAPED, SHOWN_MASKED}) {
      EXPECT_EQ(taken(c.text, style), c.taken) << testing::PrintToString(c.text);
    }
  }
}

// The caret of a usage report counts these: an escape is as wide as its bytes, anything else,
// a character of 4 bytes or a byte no terminal can read, one column.
TEST(ShownText, ColumnsOfEachKindOfCharacter) {
  const struct {
    const char* text;
    uint32_t escaped;
    uint32_t masked;
  } cases[] = {
      {"a", 1, 1},          {"\\", 2, 1},       {"\n", 2, 1},   {"\x1b", 4, 1},
      {"\xC2\x9B", 8, 1},  {"\xC3\xA9", 1, 1}, {"\xE2\x82\xAC", 1, 1},
      {"\xF0\x9F\x98\x80", 1, 1}, {"\x80", 1, 1}, {"\xE2\x82", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_char(c.text, SHOWN_ESCAPED).columns, c.escaped) << testing::PrintToString(c.text);
    EXPECT_EQ(shown_char(c.text, SHOWN_MASKED).columns, c.masked) << testing::PrintToString(c.text);
  }
}

// What is shown holds no control byte and no C1 pair, however the text's pieces fall.
testing::AssertionResult inert(const char* text) {
  for (shown_style_t style : {SHOWN_ESCAPED, SHOWN_MASKED}) {
    const std::string out = shown(text, style);
    for (size_t i = 0; i < out.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(out[i]);
      const unsigned char next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
      if (byte < 0x20 || byte == 0x7f || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
        return testing::AssertionFailure() << testing::PrintToString(text) << " shows "
                                           << testing::PrintToString(out);
      }
    }
  }
  return testing::AssertionSuccess();
}

// Every text of one or two bytes.
TEST(ShownText, NoShownTextActsOnATerminal) {
  for (int first = 1; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      // Exactly as long as the text, so that the sanitizer sees a read past its terminator.
      const char text[] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      ASSERT_TRUE(inert(text));
    }
  }
}

// Every text of up to four bytes from the bytes at the edges of the UTF-8 ranges and of the
// control characters: the sequences of 3 and 4 bytes, whole, cut short or malformed.
TEST(ShownText, NoLongerShownTextActsOnATerminal) {
  const unsigned char edges[] = {0x01, 0x1B, 0x20, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9B, 0x9F,
                                 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5};
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        const char three[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), '\0'};
        ASSERT_TRUE(inert(three));
        for (unsigned char d : edges) {
          const char four[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                               static_cast<char>(d), '\0'};
          ASSERT_TRUE(inert(four));
        }
      }
    }
  }
}

}  // namespace
