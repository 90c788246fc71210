// A unit of its own so that a program that only reads the record does not carry the writer.
#include "records/version_info.h"

#include <string.h>

#include "records/bin_io.h"

namespace {

using root_t = image___version_info___root_t;
using entry_t = image___version_info___root___system_types_t;

}  // namespace

// Emits the layout that the parser reads: the fingerprint without terminator, the platform
// version's length and bytes, the entry count, then for each entry the key length, key, version
// length and version, with every length as a big-endian uint32.
int image___version_info___serialize_bin_f(root_t* root, ostream_t* out) {
  if (!bin_write(out, bin_image_fingerprint, bin_fingerprint_size)) {
    return records_fail(root, "output stream error [fingerprint]");
  }
  const records_text_t& platform = root->platform_version;
  if (!bin_write_u32(out, static_cast<uint32_t>(platform.length))) {
    return records_fail(root, "output stream error [uint32]");
  }
  // An unassigned platform version has length 0 and null text, and bin_write returns true for
  // length 0 without touching the pointer.
  if (!bin_write(out, platform.text, static_cast<uint32_t>(platform.length))) {
    return records_fail(root, "output stream error [text]");
  }
  if (!bin_write_u32(out, static_cast<uint32_t>(root->system_types.count))) {
    return records_fail(root, "output stream error [uint32]");
  }
  sglib_image___version_info___root___system_types_t_iterator it;
  for (const entry_t* e = image___version_info___root___system_types_t___cit_init(root->system_types.tree, &it);
       e != nullptr; e = image___version_info___root___system_types_t___cit_next(&it)) {
    // The key length comes from strlen, so a key is written up to its first NUL, while the version
    // uses its stored length and keeps any NUL bytes inside it.
    auto key_length = static_cast<uint32_t>(strlen(e->key));
    if (!bin_write_u32(out, key_length)) return records_fail(root, "output stream error [uint32]");
    if (!bin_write(out, e->key, key_length)) return records_fail(root, "output stream error [test]");
    if (!bin_write_u32(out, static_cast<uint32_t>(e->version.length))) {
      return records_fail(root, "output stream error [uint32]");
    }
    if (!bin_write(out, e->version.text, static_cast<uint32_t>(e->version.length))) {
      return records_fail(root, "output stream error [text]");
    }
  }
  return 0;
}
