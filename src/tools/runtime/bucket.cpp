/*
 * Keeps a growable heap text that is always NUL-terminated once it has storage, with data, length
 * and capacity held in bucket_t. A bucket starts from bucket_nil without storage; ensure_storage
 * creates 64 bytes on the first write, and reserve grows it to the needed length plus 64. Texts
 * are built with the push and append calls, read through bucket_cstring and given back with
 * bucket_release, which returns the bucket to the nil state so it can be reused. Every call except
 * bucket_nil accepts a null bucket and then does nothing.
 */
#include "runtime/bucket.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/memory.h"
#include "runtime/require.h"

namespace {

const uint64_t slack = 64;

void ensure_storage(bucket_t* bucket) {
  if (bucket->data != nullptr) return;
  bucket->data = static_cast<char*>(tools_malloc(slack));
  bucket->capacity = slack;
  bucket->length = 0;
  bucket->data[0] = '\0';
}

// Makes room for a text of new_length bytes plus its terminator.
void reserve(bucket_t* bucket, uint64_t new_length) {
  // Capacity must exceed new_length to leave room for the terminator: with capacity 64, new_length
  // 64 grows it to 128.
  if (new_length < bucket->capacity) return;
  uint64_t capacity = tools_add_size(new_length, slack);
  bucket->data = static_cast<char*>(tools_realloc(bucket->data, capacity));
  bucket->capacity = capacity;
}

}  // namespace

bucket_t* bucket_nil(bucket_t* bucket) {
  TOOLS_REQUIRE(bucket != nullptr);
  bucket->data = nullptr;
  bucket->capacity = 0;
  bucket->length = 0;
  return bucket;
}

bucket_t* bucket_push(bucket_t* bucket, char c) {
  if (bucket == nullptr) return nullptr;
  ensure_storage(bucket);
  bucket->data[bucket->length] = c;
  bucket->length += 1;
  // Storing c before growing works because capacity always exceeds length: from length 63 and
  // capacity 64, c goes to index 63, then the capacity grows to 128 for the terminator at index
  // 64.
  reserve(bucket, bucket->length);
  bucket->data[bucket->length] = '\0';
  return bucket;
}

bucket_t* bucket_append(bucket_t* bucket, const char* text) {
  if (bucket == nullptr || text == nullptr) return bucket;
  ensure_storage(bucket);
  uint64_t text_length = strlen(text);
  uint64_t new_length = tools_add_size(bucket->length, text_length);
  reserve(bucket, new_length);
  // text_length + 1 copies the terminator along with the text.
  memcpy(bucket->data + bucket->length, text, text_length + 1);
  bucket->length = new_length;
  return bucket;
}

bucket_t* bucket_appendv(bucket_t* bucket, const char* text, ...) {
  va_list texts;
  va_start(texts, text);
  for (const char* next = text; next != nullptr; next = va_arg(texts, const char*)) {
    bucket_append(bucket, next);
  }
  va_end(texts);
  return bucket;
}

bucket_t* bucket_append_int(bucket_t* bucket, int64_t number) {
  if (bucket == nullptr) return nullptr;
  // Work on the magnitude as unsigned so that INT64_MIN has one too.
  uint64_t magnitude = number < 0 ? uint64_t{0} - static_cast<uint64_t>(number)
                                  : static_cast<uint64_t>(number);
  // 24 bytes hold the 20 digits of the largest magnitude, a sign and the terminator.
  char digits[24];
  char* cursor = digits + sizeof digits;
  *--cursor = '\0';
  do {
    *--cursor = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) *--cursor = '-';
  return bucket_append(bucket, cursor);
}

bucket_t* bucket_drop(bucket_t* bucket, uint64_t n) {
  if (bucket == nullptr) return nullptr;
  // Without storage the text is already empty and there is nowhere to put a terminator.
  if (bucket->data == nullptr) return bucket;
  // Dropping more than the text holds empties it rather than wrapping the length around.
  bucket->length = n > bucket->length ? 0 : bucket->length - n;
  bucket->data[bucket->length] = '\0';
  return bucket;
}

char* bucket_cstring(bucket_t* bucket) {
  if (bucket == nullptr) return nullptr;
  // A bucket that was never written gets storage here, so the result is an empty text and not
  // null.
  ensure_storage(bucket);
  return bucket->data;
}

void bucket_release(bucket_t* bucket) {
  if (bucket == nullptr || bucket->data == nullptr) return;
  free(bucket->data);
  bucket_nil(bucket);
}
