/*
 * Implements the basics declared in basic_types.h: the always-on check report, Error with its
 * count of live instances, C-string copying and ordering, the printable filter, and the String and
 * StringArray holders. Every heap text is made by copy_string and released with free(), so Error,
 * both holders and callers of copy_string all work with the one malloc/free pair. A failed malloc
 * here aborts instead of throwing. Both update_from methods copy the new text before freeing the
 * old one, so the source may lie inside the holder.
 */
#include "toolbox/basic_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace toolbox_detail {
// Flushes stdout first so that output already written appears before the report, then aborts
// without unwinding.
void check_failed(const char* expression, const char* file, int line, const char* function) {
  fflush(stdout);
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  fflush(stderr);
  abort();
}
}  // namespace toolbox_detail

// Each constructor raises it only after copy_string has succeeded and the destructor lowers it, so
// a thrown Error and its copies keep it above zero until the last is destroyed.
int32_t Error::throwing_count = 0;

Error::Error(Type type_, const char* message_) : type(type_), message(nullptr) {
  copy_string(&message, message_);
  ++throwing_count;
}

Error::Error(const Error& other) : type(other.type), message(nullptr) {
  copy_string(&message, other.message);
  ++throwing_count;
}

Error::~Error() {
  free(message);
  --throwing_count;
}

bool equal(const char* left, const char* right) { return strcmp(left, right) == 0; }

char* copy_string(char** destination, const char* source) {
  // The size counts the terminator, so memcpy copies it too: "ab" gives 3.
  size_t size = strlen(source) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy == nullptr) {
    // Nothing in the system can go on without its texts.
    fputs("Out of memory!\n", stderr);
    abort();
  }
  memcpy(copy, source, size);
  *destination = copy;
  return copy;
}

bool ByteArrayComparator::operator()(const char* left, const char* right) const {
  // strcmp compares as unsigned char, which is the order every keyed collection relies on.
  return strcmp(left, right) < 0;
}

std::string printable(const char* text, shown_style_t style, size_t limit) {
  std::string shown;
  for (const char* at = text; *at != '\0';) {
    const shown_char_t next = shown_char(at, style);
    // limit - shown.size() cannot wrap because shown never exceeds limit. With limit 5, four bytes
    // shown and a next shown form of 2 bytes, the loop stops at 4 bytes instead of cutting that
    // form in half.
    if (next.size > limit - shown.size()) break;
    shown.append(next.bytes, next.size);
    // taken counts input bytes, which can differ from size, the bytes shown.
    at += next.taken;
  }
  return shown;
}

String::~String() { free(_dontaccess); }

void String::copy_from(const char* source) {
  TOOLBOX_CHECK(!this->_dontaccess);
  copy_string(&_dontaccess, source);
}

void String::update_from(const char* source) {
  TOOLBOX_CHECK(this->_dontaccess);
  // The old text is freed only after the copy: source may point into it.
  char* old = _dontaccess;
  // Cleared so that copy_from's emptiness check accepts the holder.
  _dontaccess = nullptr;
  copy_from(source);
  free(old);
}

void String::release() {
  TOOLBOX_CHECK(this->_dontaccess);
  free(_dontaccess);
  _dontaccess = nullptr;
}

void StringArray::release() {
  if (_dontaccess == nullptr) return;
  for (uint32_t i = 0; i < size; ++i) free(_dontaccess[i]);
  free(_dontaccess);
  _dontaccess = nullptr;
  size = 0;
}

void StringArray::copy_from(const char* const* strings, uint32_t count) {
  TOOLBOX_CHECK(!this->_dontaccess);
  // A count of 0 leaves the holder as a default-constructed one: null array, size 0.
  if (count == 0) return;
  _dontaccess = static_cast<char**>(malloc(sizeof(char*) * count));
  if (_dontaccess == nullptr) {
    fputs("Out of memory!\n", stderr);
    abort();
  }
  for (uint32_t i = 0; i < count; ++i) copy_string(&_dontaccess[i], strings[i]);
  size = count;
}

void StringArray::update_from(const char* const* strings, uint32_t count) {
  // Copied before the old strings go: strings may be (or point into) this array.
  StringArray fresh;
  fresh.copy_from(strings, count);
  release();
  _dontaccess = fresh._dontaccess;
  size = fresh.size;
  // Emptied so that fresh's destructor does not free the strings now owned here.
  fresh._dontaccess = nullptr;
  fresh.size = 0;
}

const char* StringArray::get_unmanaged_string(uint32_t index) const {
  if (_dontaccess == nullptr || index >= size) return nullptr;
  return _dontaccess[index];
}
