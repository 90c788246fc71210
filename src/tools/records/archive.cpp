/*
 * Reads the binary archive index and the version header of an archive stream. An index tail is a
 * fingerprint, a uint32 entry count, then for each entry a length-prefixed key and two uint64
 * values stored as offset and size. parse_bin_f also demands that nothing follows the tail;
 * archive_read_index instead finds the tail through an offset kept in the archive's trailer. Every
 * failure sets the root's error through records_fail or a setter and returns -1.
 */
#include "records/archive.h"

#include <stdlib.h>
#include <string.h>

#include "records/bin_io.h"
#include "records/records_support.h"
#include "records/version_info.h"
#include "runtime/stream.h"

namespace {

using root_t = image___archive_index___root_t;
using entry_t = image___archive_index___root___packages_t;

constexpr char text_short_int64[] = "insufficient bytes to read int64";

int read_entry(dympage_t* arena, root_t* root, istream_t* in) {
  uint32_t key_length;
  if (!bin_read_u32(in, &key_length)) return records_fail(root, bin_text_short_uint32);
  char* key = bin_read_block(in, key_length);
  if (key == nullptr) return records_fail(root, bin_text_short_key);
  entry_t* entry = image___archive_index___root_t___packages___iwrite_create_entry(arena, root, key);
  // The block is freed before the null check so it is released on both paths.
  free(key);
  if (entry == nullptr) return records_fail(root, bin_text_duplicate_key);
  uint64_t offset, size;
  if (!bin_read_u64(in, &offset)) return records_fail(root, text_short_int64);
  // A nonzero setter result is passed up as -1 without adding a failure text here.
  if (image___archive_index___root___packages_t___offset___iwrite_set(arena, entry, static_cast<int64_t>(offset)) != 0) {
    return -1;
  }
  if (!bin_read_u64(in, &size)) return records_fail(root, text_short_int64);
  if (image___archive_index___root___packages_t___size___iwrite_set(arena, entry, static_cast<int64_t>(size)) != 0) {
    return -1;
  }
  return 0;
}

}  // namespace

int image___archive_index___parse_bin_tail_f(dympage_t* arena, root_t* root, istream_t* in) {
  switch (bin_read_fingerprint(in)) {
    case BIN_FINGERPRINT_SHORT: return records_fail(root, bin_text_short_fingerprint);
    case BIN_FINGERPRINT_MISMATCH: return records_fail(root, bin_text_fingerprint_mismatch);
    case BIN_FINGERPRINT_OK: break;
  }
  uint32_t count;
  if (!bin_read_u32(in, &count)) return records_fail(root, bin_text_short_uint32);
  // The count bounds the loop; the first failing entry stops it, leaving the entries already read
  // in the root.
  for (uint32_t i = 0; i < count; i++) {
    if (read_entry(arena, root, in) != 0) return -1;
  }
  return 0;
}

int image___archive_index___parse_bin_f(dympage_t* arena, root_t* root, istream_t* in) {
  if (image___archive_index___parse_bin_tail_f(arena, root, in) != 0) return -1;
  unsigned char extra;
  // A nonzero result from this one-byte read means a byte followed the last entry.
  if (istream_read_len(in, &extra, 1) != 0) return records_fail(root, bin_text_trailing_bytes);
  return 0;
}

int archive_read_header(dympage_t* arena, image___version_info___root_t* root, istream_t* archive) {
  // A failed seek to the start leaves no fingerprint to read, so it is reported as a short
  // fingerprint.
  if (istream_seek_pos(archive, 0, 0) != 0) return records_fail(root, bin_text_short_fingerprint);
  return image___version_info___parse_bin_tail_f(arena, root, archive);
}

int archive_read_index(dympage_t* arena, root_t* root, istream_t* archive) {
  // A failed seek would leave the stream where the header ended, and the 8 bytes read there
  // would be taken for the index offset.
  uint64_t offset;
  // The seek counts back from the end of the archive, where the trailer starts with the 8-byte
  // index offset.
  if (istream_seek_pos(archive, 2, -archive_trailer_size) != 0 || !bin_read_u64(archive, &offset)) {
    return records_fail(root, text_short_int64);
  }
  // An offset that no seek reaches leaves nothing to read where the index should be.
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      istream_seek_pos(archive, 0, static_cast<int64_t>(offset)) != 0) {
    return records_fail(root, bin_text_short_fingerprint);
  }
  // The index tail starts with its own fingerprint; no trailing-byte check follows because the
  // trailer comes after the index.
  return image___archive_index___parse_bin_tail_f(arena, root, archive);
}
