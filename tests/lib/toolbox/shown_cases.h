// The one table of how a text from outside is shown (toolbox/shown_text.h): the rule itself and
// each program's way of applying it (korrin's printable, the tools' runtime_append_shown) are
// checked against these rows.
#pragma once

struct ShownCase {
  const char* text;
  const char* escaped;  // SHOWN_ESCAPED
  const char* masked;   // SHOWN_MASKED
  const char* taken;    // one digit per shown character: the bytes of the text it stands for
};

inline constexpr ShownCase kShownCases[] = {
    {"", "", "", ""},
    {"bin/app-1.0_x ~!", "bin/app-1.0_x ~!", "bin/app-1.0_x ~!", "1111111111111111"},
    {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r", "???????", "1111111"},
    // Octal, always three digits, so that a digit after it reads as itself.
    {"\x01" "7\x06\x0e\x1b[2J\x1f\x7f", "\\0017\\006\\016\\033[2J\\037\\177", "?7???[2J??", "1111111111"},
    // A backslash is doubled where escapes are written: a shown \033 always was the escape byte.
    {"a\\033b\\", "a\\\\033b\\\\", "a\\033b\\", "1111111"},
    // UTF-8, and any byte from 0x80 up that is no C1 pair, stays: a lone 9B too. A well-formed
    // character is one shown character, so that no cut splits it.
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\x9B\xFF \xC3\x9B", "11121314111112"},
    // The first and last character of each length and lead range: U+00A0, U+07FF, U+0800,
    // U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
    {"\xC2\xA0\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "\xC2\xA0\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "\xC2\xA0\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "22333344"},
    // Not well-formed, so a byte per character, each as it is: overlong forms (C0 AF, E0 9F BF,
    // F0 8F BF BF), a surrogate (ED A0 80), beyond U+10FFFF (F4 90 80 80, F5).
    {"\xC0\xAF\xE0\x9F\xBF\xF0\x8F\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80",
     "\xC0\xAF\xE0\x9F\xBF\xF0\x8F\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80",
     "\xC0\xAF\xE0\x9F\xBF\xF0\x8F\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80", "111111111111111111"},
    // Cut short: by an ASCII byte, by a C1 pair, by the end; and lone continuation bytes.
    {"\xE2\x82" "a\xF0\x9F\x98\xC2\x9B\xBF\xA9\xF0\x9F\x98",
     "\xE2\x82" "a\xF0\x9F\x98\\302\\233\xBF\xA9\xF0\x9F\x98",
     "\xE2\x82" "a\xF0\x9F\x98?\xBF\xA9\xF0\x9F\x98", "111111211111"},
    // C1 controls, U+0080 to U+009F: both bytes escaped, one '?' for the pair.
    {"\xC2\x9B" "31m", "\\302\\23331m", "?31m", "2111"},
    {"\xC2\x80\xC2\x85\xC2\x9F", "\\302\\200\\302\\205\\302\\237", "???", "222"},
    // A C2 that starts no C1 pair stays: before U+00A0, an ASCII byte, a C0 control, another C2
    // or the end.
    {"\xC2\xA0\xC2\xA9\xC2" "a\xC2\x7F\xC2\n", "\xC2\xA0\xC2\xA9\xC2" "a\xC2\\177\xC2\\n",
     "\xC2\xA0\xC2\xA9\xC2" "a\xC2?\xC2?", "22111111"},
    {"\xC2\xC2\x9B", "\xC2\\302\\233", "\xC2?", "12"},
    {"a\xC2", "a\xC2", "a\xC2", "11"},
};
