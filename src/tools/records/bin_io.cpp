/*
 * Reads and writes the pieces of the tools' binary records on top of the runtime streams: the
 * fixed 64-byte fingerprint, big-endian integers and length-prefixed byte blocks. Every reader
 * funnels through a loop over possibly short reads, and reports an early end as false or null so
 * that the record parsers can turn it into a failure text.
 */
#include "records/bin_io.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/memory.h"
#include "runtime/stream.h"

bool bin_read_exact(istream_t* in, void* buffer, uint64_t length) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    uint64_t got = istream_read_len(in, bytes, length);
    // istream_read_len may deliver fewer bytes than asked; only a result of 0 counts as end or
    // failure, so a short read just continues the loop.
    if (got == 0) return false;
    bytes += got;
    length -= got;
  }
  return true;
}

bin_fingerprint_result bin_read_fingerprint(istream_t* in) {
  char text[bin_fingerprint_size + 1];
  if (!bin_read_exact(in, text, bin_fingerprint_size)) return BIN_FINGERPRINT_SHORT;
  text[bin_fingerprint_size] = 0;
  // Compared as texts: a NUL among the 64 bytes is a mismatch.
  return strcmp(text, bin_image_fingerprint) == 0 ? BIN_FINGERPRINT_OK : BIN_FINGERPRINT_MISMATCH;
}

bool bin_read_u32(istream_t* in, uint32_t* value) {
  unsigned char b[4];
  if (!bin_read_exact(in, b, sizeof b)) return false;
  *value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

bool bin_read_u64(istream_t* in, uint64_t* value) {
  unsigned char b[8];
  if (!bin_read_exact(in, b, sizeof b)) return false;
  uint64_t v = 0;
  for (unsigned char byte : b) v = (v << 8) | byte;
  *value = v;
  return true;
}

char* bin_read_block(istream_t* in, uint64_t length) {
  // length comes from a 32-bit field, so length + 1 does not wrap.
  uint64_t capacity = length < bin_direct_read_limit ? length : bin_direct_read_limit;
  // The extra byte holds the terminator stored after the last byte read.
  auto* block = static_cast<char*>(tools_malloc(capacity + 1));
  uint64_t have = 0;
  while (have < length) {
    if (have == capacity) {
      // Growth doubles but never passes length: for length 200000 the capacity goes 65536, 131072,
      // then 200000, because the 68928 bytes still missing are fewer than 131072.
      capacity = length - capacity < capacity ? length : capacity * 2;
      block = static_cast<char*>(tools_realloc(block, capacity + 1));
    }
    uint64_t got = istream_read_len(in, block + have, capacity - have);
    if (got == 0) {
      // The partial block is freed here, so the caller only ever receives a complete block or
      // null.
      free(block);
      return nullptr;
    }
    have += got;
  }
  block[length] = 0;
  return block;
}

bool bin_write(ostream_t* out, const void* data, uint64_t length) {
  // Nothing to write must not reach a stream with a null pointer.
  if (length == 0) return true;
  return ostream_write_len(out, data, length) == length;
}

bool bin_write_u32(ostream_t* out, uint32_t value) {
  unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return bin_write(out, b, sizeof b);
}
