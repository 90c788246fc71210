// shown_text: the one rule by which the three programs show a text from outside (a name, a reason,
// an argument) on a terminal, so that it can neither move the cursor, recolour, retitle nor start
// a line of its own. Header-only and free of the C++ library, like retry_eintr.h, so that the
// image tools use it without linking the toolbox.
#pragma once

#include <stdint.h>

// How a control character is shown. The control characters are the bytes 0x00 to 0x1F and 0x7F,
// and U+0080 to U+009F in their UTF-8 form, the pairs C2 80 to C2 9F: terminals that honour C1
// take C2 9B for a CSI. Every other byte, from 0x80 up too, is shown as it is, so that UTF-8
// stays readable.
enum shown_style_t : int32_t {
  // \a \b \t \n \v \f \r as in C, every other control byte as \ooo in three octal digits (a C1
  // pair as two: \302\233), and a backslash doubled, so that the shown text reads back to exactly
  // one byte string.
  SHOWN_ESCAPED = 0,
  // One '?' per control character (one for a C1 pair), a backslash as it is: for the lines of a
  // listing on a terminal.
  SHOWN_MASKED = 1,
};

// One character of a text and how it is shown. A character is a well-formed UTF-8 sequence of 2
// to 4 bytes, or else a single byte: a malformed or cut-off sequence (an overlong form, a
// surrogate, beyond U+10FFFF, a lead without its continuation bytes) is a byte per character.
struct shown_char_t {
  char bytes[8];     // the shown form; not terminated
  uint32_t size;     // bytes of the shown form, 1 to 8
  uint32_t taken;    // bytes of the text it stands for, 1 to 4
  // Terminal columns of the shown form: one per byte of an escape, else 1. A double-width
  // character (CJK, emoji) counts 1 too: its width would take the locale's tables.
  uint32_t columns;
};

// Bytes of the well-formed UTF-8 sequence of 2 to 4 bytes at the start of text, 0 for none.
// Reads text[i] only after text[1..i-1] were continuation bytes, so never past the terminator.
// REQUIRES: *text is not the terminator.
inline uint32_t shown_utf8_length(const char* text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  uint32_t length = 0;
  // The second byte's range, narrower after some leads: it rules out the overlong forms (E0,
  // F0), the surrogates (ED) and everything beyond U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const unsigned char second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  for (uint32_t i = 2; i < length; i++) {
    const unsigned char next = static_cast<unsigned char>(text[i]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

// The character at the start of text as style shows it. Callers go on at text + taken, so a cut
// between two shown characters never splits an escape nor a UTF-8 character. A C2 that ends the
// text is no C1 pair.
// REQUIRES: text points into a NUL-terminated text and *text is not the terminator.
inline shown_char_t shown_char(const char* text, shown_style_t style) {
  const unsigned char byte = static_cast<unsigned char>(text[0]);
  const uint32_t utf8 = shown_utf8_length(text);
  // A C1 control is a well-formed character, C2 and a second byte up to 9F.
  const bool c1 = byte == 0xC2 && utf8 == 2 && static_cast<unsigned char>(text[1]) <= 0x9F;
  shown_char_t shown = {{0}, 0, utf8 == 0 ? 1u : utf8, 0};
  if (!c1 && utf8 != 0) {
    for (uint32_t i = 0; i < shown.taken; i++) shown.bytes[shown.size++] = text[i];
    shown.columns = 1;
    return shown;
  }
  if (!c1 && byte >= 0x20 && byte != 0x7F) {
    if (byte == '\\' && style == SHOWN_ESCAPED) shown.bytes[shown.size++] = '\\';
    shown.bytes[shown.size++] = static_cast<char>(byte);
  } else if (style == SHOWN_MASKED) {
    shown.bytes[shown.size++] = '?';
  } else if (byte >= '\a' && byte <= '\r') {
    shown.bytes[shown.size++] = '\\';
    shown.bytes[shown.size++] = "abtnvfr"[byte - '\a'];
  } else {
    for (uint32_t i = 0; i < shown.taken; i++) {
      const unsigned char octal = static_cast<unsigned char>(text[i]);
      shown.bytes[shown.size++] = '\\';
      shown.bytes[shown.size++] = static_cast<char>('0' + (octal >> 6));
      shown.bytes[shown.size++] = static_cast<char>('0' + ((octal >> 3) & 7));
      shown.bytes[shown.size++] = static_cast<char>('0' + (octal & 7));
    }
  }
  // Escapes are ASCII, a column a byte; a byte shown as it is takes one, even one that no
  // terminal can read.
  shown.columns = shown.size;
  return shown;
}
