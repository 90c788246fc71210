#include "records/version_info.h"

#include <stdlib.h>
#include <string.h>

#include "lib/stream.h"
#include "records/bin_io.h"

namespace {

using root_t = image___version_info___root_t;
using entry_t = image___version_info___root___system_types_t;

int fail(root_t* root, const char* text) {
  records_fail(root, text);
  return -1;
}

/* Reads length bytes into the text property that alloc assigns. */
template <class Node>
int read_text(dympage_t* arena, root_t* root, Node* node, istream_t* in, uint64_t length,
              char* (*alloc)(dympage_t*, Node*, uint64_t)) {
  if (length <= bin_direct_read_limit) {
    char* block = alloc(arena, node, length);
    if (block == nullptr) return -1;
    if (!bin_read_exact(in, block, length)) return fail(root, "insufficient data to read text");
    return 0;
  }
  char* staged = bin_read_block(in, length);
  if (staged == nullptr) return fail(root, "insufficient data to read text");
  char* block = alloc(arena, node, length);
  if (block != nullptr) memcpy(block, staged, length + 1);
  free(staged);
  return block == nullptr ? -1 : 0;
}

int read_entry(dympage_t* arena, root_t* root, istream_t* in) {
  uint32_t key_length;
  if (!bin_read_u32(in, &key_length)) return fail(root, "insufficient bytes to read uint32");
  char* key = bin_read_block(in, key_length);
  if (key == nullptr) return fail(root, "insufficient bytes to read entry key");
  entry_t* entry = image___version_info___root_t___system_types___iwrite_create_entry(arena, root, key);
  free(key);
  if (entry == nullptr) return fail(root, "duplicate key");
  uint32_t version_length;
  if (!bin_read_u32(in, &version_length)) return fail(root, "insufficient bytes to read uint32");
  return read_text(arena, root, entry, in, version_length,
                   image___version_info___root___system_types_t___version___iwrite_alloc);
}

}  // namespace

int image___version_info___parse_bin_tail_f(dympage_t* arena, root_t* root, istream_t* in) {
  switch (bin_read_fingerprint(in)) {
    case BIN_FINGERPRINT_SHORT: return fail(root, "insufficient bytes to read fingerprint");
    case BIN_FINGERPRINT_MISMATCH: return fail(root, "fingerprint mismatch in binary data");
    case BIN_FINGERPRINT_OK: break;
  }
  uint32_t platform_length;
  if (!bin_read_u32(in, &platform_length)) return fail(root, "insufficient bytes to read uint32");
  if (read_text(arena, root, root, in, platform_length,
                image___version_info___root_t___platform_version___iwrite_alloc) != 0) {
    return -1;
  }
  uint32_t count;
  if (!bin_read_u32(in, &count)) return fail(root, "insufficient bytes to read uint32");
  for (uint32_t i = 0; i < count; i++) {
    if (read_entry(arena, root, in) != 0) return -1;
  }
  return 0;
}

int image___version_info___parse_bin_f(dympage_t* arena, root_t* root, istream_t* in) {
  if (image___version_info___parse_bin_tail_f(arena, root, in) != 0) return -1;
  unsigned char extra;
  if (istream_read_len(in, &extra, 1) != 0) return fail(root, "trailing bytes");
  return 0;
}

int image___version_info___serialize_bin_f(root_t* root, ostream_t* out) {
  if (!bin_write(out, bin_image_fingerprint, bin_fingerprint_size)) {
    return fail(root, "output stream error [fingerprint]");
  }
  const records_text_t& platform = root->platform_version;
  if (!bin_write_u32(out, static_cast<uint32_t>(platform.length))) {
    return fail(root, "output stream error [uint32]");
  }
  if (!bin_write(out, platform.text, static_cast<uint32_t>(platform.length))) {
    return fail(root, "output stream error [text]");
  }
  if (!bin_write_u32(out, static_cast<uint32_t>(root->system_types.count))) {
    return fail(root, "output stream error [uint32]");
  }
  sglib_image___version_info___root___system_types_t_iterator it;
  for (const entry_t* e = image___version_info___root___system_types_t___cit_init(root->system_types.tree, &it);
       e != nullptr; e = image___version_info___root___system_types_t___cit_next(&it)) {
    auto key_length = static_cast<uint32_t>(strlen(e->key));
    if (!bin_write_u32(out, key_length)) return fail(root, "output stream error [uint32]");
    if (!bin_write(out, e->key, key_length)) return fail(root, "output stream error [test]");
    if (!bin_write_u32(out, static_cast<uint32_t>(e->version.length))) {
      return fail(root, "output stream error [uint32]");
    }
    if (!bin_write(out, e->version.text, static_cast<uint32_t>(e->version.length))) {
      return fail(root, "output stream error [text]");
    }
  }
  return 0;
}
