/*
 * Parses the binary version-information record: the fingerprint, then a length-prefixed platform
 * version, then a count followed by that many key and version pairs, each length a big-endian
 * uint32. Texts land in arena properties obtained through the generated iwrite_alloc functions.
 * Keys are staged in malloc'd blocks and handed to the generated create_entry, which returns null
 * for a key already present. Any failure stops the parse at once through records_fail, and
 * whatever was read so far stays in root.
 */
#include "records/version_info.h"

#include <stdlib.h>
#include <string.h>

#include "records/bin_io.h"
#include "runtime/stream.h"

namespace {

using root_t = image___version_info___root_t;
using entry_t = image___version_info___root___system_types_t;

/* Reads length bytes into the text property that alloc assigns. */
template <class Node>
int read_text(dympage_t* arena, root_t* root, Node* node, istream_t* in, uint64_t length,
              char* (*alloc)(dympage_t*, Node*, uint64_t)) {
  // Short texts are read straight into their arena block; longer ones are staged with
  // bin_read_block first, so a huge length from damaged input takes arena memory only after its
  // bytes have actually arrived.
  if (length <= bin_direct_read_limit) {
    char* block = alloc(arena, node, length);
    // A null from alloc ends the read with -1 and sets no failure text here.
    if (block == nullptr) return -1;
    if (!bin_read_exact(in, block, length)) return records_fail(root, "insufficient data to read text");
    return 0;
  }
  char* staged = bin_read_block(in, length);
  if (staged == nullptr) return records_fail(root, "insufficient data to read text");
  char* block = alloc(arena, node, length);
  // Copying length + 1 bytes carries over the terminator that bin_read_block stored.
  if (block != nullptr) memcpy(block, staged, length + 1);
  free(staged);
  return block == nullptr ? -1 : 0;
}

int read_entry(dympage_t* arena, root_t* root, istream_t* in) {
  uint32_t key_length;
  if (!bin_read_u32(in, &key_length)) return records_fail(root, bin_text_short_uint32);
  char* key = bin_read_block(in, key_length);
  if (key == nullptr) return records_fail(root, bin_text_short_key);
  entry_t* entry = image___version_info___root_t___system_types___iwrite_create_entry(arena, root, key);
  // The staged key is freed right after create_entry, on success and on duplicate alike; the entry
  // is not given this block.
  free(key);
  if (entry == nullptr) return records_fail(root, bin_text_duplicate_key);
  uint32_t version_length;
  if (!bin_read_u32(in, &version_length)) return records_fail(root, bin_text_short_uint32);
  return read_text(arena, root, entry, in, version_length,
                   image___version_info___root___system_types_t___version___iwrite_alloc);
}

}  // namespace

int image___version_info___parse_bin_tail_f(dympage_t* arena, root_t* root, istream_t* in) {
  switch (bin_read_fingerprint(in)) {
    case BIN_FINGERPRINT_SHORT: return records_fail(root, bin_text_short_fingerprint);
    case BIN_FINGERPRINT_MISMATCH: return records_fail(root, bin_text_fingerprint_mismatch);
    case BIN_FINGERPRINT_OK: break;
  }
  uint32_t platform_length;
  if (!bin_read_u32(in, &platform_length)) return records_fail(root, bin_text_short_uint32);
  if (read_text(arena, root, root, in, platform_length,
                image___version_info___root_t___platform_version___iwrite_alloc) != 0) {
    return -1;
  }
  uint32_t count;
  if (!bin_read_u32(in, &count)) return records_fail(root, bin_text_short_uint32);
  // count comes from the input unchecked; a count larger than the entries present ends with a
  // short-read failure inside read_entry.
  for (uint32_t i = 0; i < count; i++) {
    if (read_entry(arena, root, in) != 0) return -1;
  }
  return 0;
}

int image___version_info___parse_bin_f(dympage_t* arena, root_t* root, istream_t* in) {
  if (image___version_info___parse_bin_tail_f(arena, root, in) != 0) return -1;
  unsigned char extra;
  // A one-byte probe: getting any byte means the record did not end where the stream does.
  if (istream_read_len(in, &extra, 1) != 0) return records_fail(root, bin_text_trailing_bytes);
  return 0;
}
