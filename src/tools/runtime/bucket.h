// The tools' string builder: a growable, NUL-terminated byte string owned by a caller's record.
//
// Every function but bucket_nil accepts a null bucket and then does nothing (returning null where
// it returns a bucket). Allocation failures end the program with status 1.
#pragma once

#include <stdint.h>

struct bucket_t {
  char* data;         // malloc'd storage, owned; null until the bucket first needs storage
  uint64_t capacity;  // bytes at data; 0 while data is null
  uint64_t length;    // bytes of text, without the terminator; always below capacity when set
};

// Sets all members to zero: an empty bucket without storage. Does not free anything, so call it
// only on a fresh record or after bucket_release. Copying the three members to another record
// moves ownership of data to that record.
// REQUIRES: bucket != nullptr.
bucket_t* bucket_nil(bucket_t* bucket);

// The appending functions give a bucket without storage its first 64 bytes; growth leaves 64
// spare bytes beyond the new text. They return the bucket they were given.
// REQUIRES for every text: it does not point into the bucket's own storage (growth may move it).
bucket_t* bucket_push(bucket_t* bucket, char c);
// A null text appends nothing.
bucket_t* bucket_append(bucket_t* bucket, const char* text);
// Appends each text in order up to the terminating (char*)nullptr.
bucket_t* bucket_appendv(bucket_t* bucket, const char* text, ...) __attribute__((sentinel));
// Appends the number in decimal, with a leading '-' when negative.
bucket_t* bucket_append_int(bucket_t* bucket, int64_t number);

// Removes the last n bytes, or all of them when n exceeds the length. Storage stays allocated.
bucket_t* bucket_drop(bucket_t* bucket, uint64_t n);

// The NUL-terminated text, lent: valid until the bucket next changes or is released. A bucket
// without storage first gets its 64 bytes, so the result is never null for a real bucket.
char* bucket_cstring(bucket_t* bucket);

// Frees the storage and zeroes the members; the bucket can be reused afterwards.
void bucket_release(bucket_t* bucket);
