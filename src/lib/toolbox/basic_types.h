// Error, the toolbox's one exception type, the small owned-string holders, and printable, the
// form in which korrin shows text from outside on one terminal line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolbox/check.h"
#include "toolbox/shown_text.h"

// The one exception type of the toolbox. Thrown by value, caught by reference.
//
// Every live Error is counted in throwing_count, from construction to destruction, so that
// destructors which would otherwise throw (the message builders' completeness checks) can see
// that an exception is already on its way and stay quiet.
class Error {
 public:
  enum Type : uint32_t {
    entry_not_found = 0,
    entry_exists = 1,
    illegal_value = 5,
    invalid_state = 6,
    parse_failure = 7,
    io_failure = 10,
    unknown_encoding = 11,
  };

  // REQUIRES: message is not null. The text is copied; the caller keeps its own.
  Error(Type type, const char* message);
  // The copy owns a separate copy of the text and counts as one more live error.
  // No move constructor is declared on purpose: a move would have to count too, and the copy
  // constructor already does.
  Error(const Error& other);
  Error& operator=(const Error&) = delete;
  ~Error();

  // True while at least one Error exists anywhere in the process.
  static bool is_throwing() { return throwing_count > 0; }

  Type type;
  char* message;  // owned, NUL-terminated

  static int32_t throwing_count;
};

// True when both NUL-terminated strings hold the same bytes.
bool equal(const char* left, const char* right);

// Stores a malloc'd copy of source (terminator included) in *destination and returns it.
// The caller owns the copy and frees it with free().
char* copy_string(char** destination, const char* source);

// Strict weak order of C strings by unsigned byte-wise comparison.
struct ByteArrayComparator {
  bool operator()(const char* left, const char* right) const;
};

// text made safe for one line on a terminal: each control character shown as style says
// (shown_text.h), everything else as it is. Every name or reason that came from outside (the
// server, a file, the command line) passes through this before korrin prints it, so that it can
// neither move the cursor, recolour, retitle nor start a line of its own. At most limit bytes:
// the result ends before the first shown character that would not fit whole, so a cut never
// leaves half an escape or half a UTF-8 character. REQUIRES: text is not null.
std::string printable(const char* text, shown_style_t style = SHOWN_ESCAPED, size_t limit = SIZE_MAX);

// An owned, NUL-terminated byte string; empty holds null.
class String {
 public:
  String() : _dontaccess(nullptr) {}
  ~String();
  String(const String&) = delete;
  String& operator=(const String&) = delete;

  // Lent; valid until the holder is changed or destroyed. Null when empty.
  const char* get_unmanaged_string() const { return _dontaccess; }
  char* get_unmanaged_string() { return _dontaccess; }

  // REQUIRES: the holder is empty.
  void copy_from(const char* source);
  // Replaces the text; source may point into the held text. REQUIRES: the holder is set.
  void update_from(const char* source);
  // REQUIRES: the holder is set.
  void release();

  char* _dontaccess;
};

// An owned array of owned NUL-terminated byte strings.
class StringArray {
 public:
  StringArray() : _dontaccess(nullptr), size(0) {}
  ~StringArray() { release(); }
  StringArray(const StringArray&) = delete;
  StringArray& operator=(const StringArray&) = delete;

  // Frees every string and the array; does nothing on an empty holder.
  void release();
  // REQUIRES: the holder is empty. Copies count strings.
  void copy_from(const char* const* strings, uint32_t count);
  // Replaces the contents; strings may be, or point into, this holder's own array.
  void update_from(const char* const* strings, uint32_t count);

  // Lent; null when index is not below the size.
  const char* get_unmanaged_string(uint32_t index) const;
  // Lent array of size entries; null when empty.
  char* const* get_unmanaged_strings() const { return _dontaccess; }
  uint32_t get_size() const { return size; }

  char** _dontaccess;
  uint32_t size;
};
