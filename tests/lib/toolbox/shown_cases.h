// The one table of how a text from outside is shown (toolbox/shown_text.h): the rule itself and
// each program's way of applying it (korrin's printable, the tools' runtime_append_shown) are
// checked against these rows.
#pragma once

struct ShownCase {
  const char* text;
  const char* escaped;  // SHOWN_ESCAPED
  const char* masked;   // SHOWN_MASKED
};

inline constexpr ShownCase kShownCases[] = {
    {"", "", ""},
    {"bin/app-1.0_x ~!", "bin/app-1.0_x ~!", "bin/app-1.0_x ~!"},
    {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r", "???????"},
    // Octal, always three digits, so that a digit after it reads as itself.
    {"\x01" "7\x06\x0e\x1b[2J\x1f\x7f", "\\0017\\006\\016\\033[2J\\037\\177", "?7???[2J??"},
    // A backslash is doubled where escapes are written: a shown \033 always was the escape byte.
    {"a\\033b\\", "a\\\\033b\\\\", "a\\033b\\"},
    // UTF-8, and any byte from 0x80 up that is no C1 pair, stays: a lone 9B too.
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B"},
    // C1 controls, U+0080 to U+009F: both bytes escaped, one '?' for the pair.
    {"\xC2\x9B" "31m", "\\302\\23331m", "?31m"},
    {"\xC2\x80\xC2\x85\xC2\x9F", "\\302\\200\\302\\205\\302\\237", "???"},
    // A C2 that starts no C1 pair stays: before U+00A0, a C0 control, another C2 or the end.
    {"\xC2\xA0\xC2\xA9\xC2\x7F\xC2\n", "\xC2\xA0\xC2\xA9\xC2\\177\xC2\\n", "\xC2\xA0\xC2\xA9\xC2?\xC2?"},
    {"\xC2\xC2\x9B", "\xC2\\302\\233", "\xC2?"},
    {"a\xC2", "a\xC2", "a\xC2"},
};
