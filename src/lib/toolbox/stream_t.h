/* Record-of-functions byte streams.
 *
 * A stream is one malloc'd record: the function slots below, then the implementation's own
 * state in the same allocation. Ending a stream is finalize (when set), then free of the record;
 * finalize never frees the record.
 *
 * This header stands alone on purpose: the image tools implement the same layout with their own
 * code and must not pull in anything else of the toolbox. */
#pragma once

#include <stdint.h>

typedef struct istream_t istream_t;
typedef struct ostream_t ostream_t;

struct istream_t {
  /* Copies up to length bytes into buffer. A count below length means the stream ended or
   * failed; 0 means nothing more. */
  uint64_t (*read_len)(istream_t* self, void* buffer, uint64_t length);
  /* whence 0: from the start, 1: from the current position, 2: from the end. Returns 0 on
   * success. Null for a stream that cannot seek. */
  int (*seek_pos)(istream_t* self, int whence, int64_t offset);
  /* Ends the stream's use of its resource. May be null. Callers ignore the result. */
  int (*finalize)(istream_t* self);
};

struct ostream_t {
  /* Writes length bytes; a count below length means failure. */
  uint64_t (*write_len)(ostream_t* self, const void* data, uint64_t length);
  /* Writes out what is buffered and the encoding's end mark, then ends the stream. May be null. */
  int (*finalize)(ostream_t* self);
};
