/*
 * Implements the memory and standard-stream kinds of the record-of-functions streams. Each kind is
 * a private struct whose first member is the shared istream_t or ostream_t record, so a slot
 * function casts the record pointer back to the whole struct. The create functions fill the slots,
 * and the generic calls (read, seek, write, destroy) dispatch through them. Memory input streams
 * keep a position into borrowed bytes; memory output streams write through the caller's data and
 * length slots, so the caller sees the buffer and count as they change; stdio streams forward to
 * fread and fwrite on a FILE they never close.
 */
#include "runtime/stream.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/memory.h"

namespace {

// pos stays within 0..size: reads stop at size and seeks reject any target outside it, so size -
// pos never wraps.
struct memory_istream_t {
  istream_t base;
  const unsigned char* data;  // borrowed
  uint64_t size;
  uint64_t pos;
};

struct stdio_istream_t {
  istream_t base;
  FILE* file;  // not owned
};

// capacity is the buffer size the stream knows of and *length_slot the bytes used; used <=
// capacity holds after every write. growable non-zero lets writes reallocate the buffer.
struct memory_ostream_t {
  ostream_t base;
  char** data_slot;
  uint64_t capacity;
  uint64_t* length_slot;
  int32_t growable;
};

struct stdio_ostream_t {
  ostream_t base;
  FILE* file;  // not owned
};

// Standard output is buffered, so a failed write may only show when it is flushed; the stream
// stays open for the rest of the process.
int ostream_stdio_finalize(ostream_t* stream) {
  FILE* file = reinterpret_cast<stdio_ostream_t*>(stream)->file;
  int result = fflush(file) == 0 ? 0 : -1;
  // fflush can succeed with nothing left to write after an earlier fwrite already failed; the
  // error indicator still records that failure.
  if (ferror(file)) result = -1;
  return result;
}

ostream_t* create_stdio_ostream(FILE* file) {
  stdio_ostream_t* stream = static_cast<stdio_ostream_t*>(tools_malloc(sizeof(stdio_ostream_t)));
  stream->base.write_len = ostream_stdio_write_len;
  stream->base.finalize = ostream_stdio_finalize;
  stream->file = file;
  return &stream->base;
}

}  // namespace

uint64_t istream_read_len(istream_t* stream, void* buffer, uint64_t length) {
  if (stream == nullptr) return 0;
  return stream->read_len(stream, buffer, length);
}

int istream_seek_pos(istream_t* stream, int origin, int64_t offset) {
  // A null seek slot marks a stream that cannot seek, such as standard input.
  if (stream == nullptr || stream->seek_pos == nullptr) return -1;
  return stream->seek_pos(stream, origin, offset);
}

void istream_destroy(istream_t* stream) {
  if (stream == nullptr) return;
  // An input stream's finalize result is ignored; destroying an input cannot fail.
  if (stream->finalize != nullptr) stream->finalize(stream);
  free(stream);
}

istream_t* istream_create_memory(const void* data, uint64_t size) {
  memory_istream_t* stream =
      static_cast<memory_istream_t*>(tools_malloc(sizeof(memory_istream_t)));
  stream->base.read_len = istream_memory_read_len;
  stream->base.seek_pos = istream_memory_seek_pos;
  // No finalize: the bytes are borrowed and nothing else is held.
  stream->base.finalize = nullptr;
  stream->data = static_cast<const unsigned char*>(data);
  stream->size = size;
  stream->pos = 0;
  return &stream->base;
}

istream_t* istream_create_stdin() {
  stdio_istream_t* stream = static_cast<stdio_istream_t*>(tools_malloc(sizeof(stdio_istream_t)));
  stream->base.read_len = istream_stdio_read_len;
  // Without finalize, destroying the stream frees only the record and stdin stays open.
  stream->base.seek_pos = nullptr;
  stream->base.finalize = nullptr;
  stream->file = stdin;
  return &stream->base;
}

uint64_t istream_memory_read_len(istream_t* self, void* buffer, uint64_t length) {
  memory_istream_t* stream = reinterpret_cast<memory_istream_t*>(self);
  // Example: size 10, pos 8, length 5 gives count 2 and pos 10; the next read gives 0.
  uint64_t available = stream->size - stream->pos;
  uint64_t count = length < available ? length : available;
  if (count > 0) memcpy(buffer, stream->data + stream->pos, count);
  stream->pos += count;
  return count;
}

int istream_memory_seek_pos(istream_t* self, int origin, int64_t offset) {
  memory_istream_t* stream = reinterpret_cast<memory_istream_t*>(self);
  // Magnitudes in unsigned arithmetic: offsets come from file contents and may be anything.
  uint64_t forward = static_cast<uint64_t>(offset);
  // backward is the magnitude of a negative offset: -3 gives 3. For INT64_MIN both magnitudes are
  // 2^63; each case compares them with size or pos before subtracting, so target never wraps.
  uint64_t backward = uint64_t{0} - static_cast<uint64_t>(offset);
  uint64_t target;
  switch (origin) {
    case 0:
      if (offset < 0 || forward > stream->size) return -1;
      target = forward;
      break;
    case 1:
      if (offset >= 0) {
        // Compared with the room left rather than pos + forward, which could overflow. Size 10,
        // pos 4: offset 6 reaches 10 and succeeds, offset 7 fails.
        if (forward > stream->size - stream->pos) return -1;
        target = stream->pos + forward;
      } else {
        if (backward > stream->pos) return -1;
        target = stream->pos - backward;
      }
      break;
    case 2:
      // Only offsets of 0 or less are allowed from the end: size 10, offset -3 gives target 7.
      if (offset > 0 || backward > stream->size) return -1;
      target = stream->size - backward;
      break;
    default:
      return -1;
  }
  // Every failing case returned above, so a failed seek leaves the position unchanged.
  stream->pos = target;
  return 0;
}

uint64_t istream_stdio_read_len(istream_t* self, void* buffer, uint64_t length) {
  return fread(buffer, 1, length, reinterpret_cast<stdio_istream_t*>(self)->file);
}

uint64_t ostream_write_len(ostream_t* stream, const void* data, uint64_t length) {
  if (stream == nullptr) return 0;
  return stream->write_len(stream, data, length);
}

uint64_t ostream_write_string(ostream_t* stream, const char* text) {
  if (text == nullptr) return 0;
  return ostream_write_len(stream, text, strlen(text));
}

int ostream_destroy(ostream_t* stream) {
  if (stream == nullptr) return 0;
  int result = 0;
  // A memory stream's finalize returns its byte count, so only a negative result counts as
  // failure.
  if (stream->finalize != nullptr && stream->finalize(stream) < 0) result = -1;
  free(stream);
  return result;
}

ostream_t* ostream_create_memory(char** data_slot, uint64_t* length_slot) {
  return ostream_create_memory2(data_slot, length_slot, 1);
}

ostream_t* ostream_create_memory2(char** data_slot, uint64_t* length_slot, int32_t growable) {
  memory_ostream_t* stream =
      static_cast<memory_ostream_t*>(tools_malloc(sizeof(memory_ostream_t)));
  stream->base.write_len = ostream_memory_write_len;
  stream->base.finalize = ostream_memory_finalize;
  stream->data_slot = data_slot;
  // A null buffer means capacity 0 whatever *length_slot held; the first write then allocates.
  stream->capacity = *data_slot == nullptr ? 0 : *length_slot;
  stream->length_slot = length_slot;
  stream->growable = growable;
  *length_slot = 0;
  return &stream->base;
}

uint64_t ostream_memory_write_len(ostream_t* self, const void* data, uint64_t length) {
  memory_ostream_t* stream = reinterpret_cast<memory_ostream_t*>(self);
  uint64_t used = *stream->length_slot;
  uint64_t room = stream->capacity - used;
  uint64_t count = length;
  // Example: capacity 1024, used 1000, length 100 needs 1100; doubling gives 2048. From capacity 0
  // the first write gets 1024, or the needed size when larger.
  if (length > room) {
    if (stream->growable) {
      uint64_t needed = tools_add_size(used, length);
      uint64_t capacity = stream->capacity == 0 ? 1024 : tools_mul_size(stream->capacity, 2);
      if (capacity < needed) capacity = needed;
      *stream->data_slot = static_cast<char*>(tools_realloc(*stream->data_slot, capacity));
      stream->capacity = capacity;
    } else {
      // A fixed buffer takes only what fits; the short count tells the caller.
      count = room;
    }
  }
  if (count > 0) memcpy(*stream->data_slot + used, data, count);
  *stream->length_slot = used + count;
  return count;
}

int ostream_memory_finalize(ostream_t* self) {
  memory_ostream_t* stream = reinterpret_cast<memory_ostream_t*>(self);
  uint64_t used = *stream->length_slot;
  // Room after the data: the terminator goes in place and the capacity is unchanged.
  if (used < stream->capacity) {
    (*stream->data_slot)[used] = '\0';
  } else if (stream->growable) {
    // Exactly one byte more, only for a full growable buffer; a full fixed buffer is left without
    // a terminator.
    uint64_t capacity = tools_add_size(used, 1);
    *stream->data_slot = static_cast<char*>(tools_realloc(*stream->data_slot, capacity));
    stream->capacity = capacity;
    (*stream->data_slot)[used] = '\0';
  }
  // The count is capped because the finalize slot returns an int; ostream_destroy treats it as
  // success.
  return used > INT32_MAX ? INT32_MAX : static_cast<int>(used);
}

ostream_t* ostream_create_stdout() { return create_stdio_ostream(stdout); }

ostream_t* ostream_create_stderr() { return create_stdio_ostream(stderr); }

uint64_t ostream_stdio_write_len(ostream_t* self, const void* data, uint64_t length) {
  // fwrite's count; a failure still held in stdio's buffer shows only when finalize flushes.
  return fwrite(data, 1, length, reinterpret_cast<stdio_ostream_t*>(self)->file);
}
