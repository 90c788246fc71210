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

TEST(ShownText, ShowsEachControlCharacterAndNothingElse) {
  for (const ShownCase& c : kShownCases) {
    EXPECT_EQ(shown(c.text, SHOWN_ESCAPED), c.escaped) << testing::PrintToString(c.text);
    EXPECT_EQ(shown(c.text, SHOWN_MASKED), c.masked) << testing::PrintToString(c.text);
  }
}

// Every text of one or two bytes: what is shown holds no control byte and no C1 pair, however
// the text's pieces fall.
TEST(ShownText, NoShownTextActsOnATerminal) {
  for (int first = 1; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char text[] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      for (shown_style_t style : {SHOWN_ESCAPED, SHOWN_MASKED}) {
        const std::string out = shown(text, style);
        for (size_t i = 0; i < out.size(); ++i) {
          const unsigned char byte = static_cast<unsigned char>(out[i]);
          const unsigned char next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
          ASSERT_TRUE(byte >= 0x20 && byte != 0x7f && !(byte == 0xC2 && next >= 0x80 && next <= 0x9F))
              << first << " " << second << " shows " << testing::PrintToString(out);
        }
      }
    }
  }
}

}  // namespace
