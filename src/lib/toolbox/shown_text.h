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

// One character of a text and how it is shown.
struct shown_char_t {
  char bytes[8];   // the shown form; not terminated
  uint32_t size;   // bytes of the shown form, 1 to 8
  uint32_t taken;  // bytes of the text it stands for: 2 for a C1 pair, else 1
};

// The character at the start of text as style shows it. Callers go on at text + taken, so a cut
// between two shown characters never splits an escape. A C2 that ends the text is no C1 pair.
// REQUIRES: text points into a NUL-terminated text and *text is not the terminator.
inline shown_char_t shown_char(const char* text, shown_style_t style) {
  const unsigned char byte = static_cast<unsigned char>(text[0]);
  // text[1] is at worst the terminator.
  const unsigned char next = static_cast<unsigned char>(text[1]);
  const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
  shown_char_t shown = {{0}, 0, c1 ? 2u : 1u};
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
  return shown;
}
