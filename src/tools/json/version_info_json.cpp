/*
 * Writes the version-information record as JSON through one fixed sequence of generator calls.
 * Every call passes through step, which on a refusal stores that call's failure text in a
 * file-level variable and makes the writer return at once; the entry point then copies the text
 * into the root's error. The entry point clears the variable before each write.
 */
#include "json/version_info_json.h"

namespace {

using root_t = image___version_info___root_t;
using entry_t = image___version_info___root___system_types_t;

/* The failure text of the write in progress; copied into the root when the write fails. */
const char* json_write_failure = nullptr;

// A nonzero generator result marks the step as failed, e.g. a refused object end stores "unable to
// end node".
bool step(int result, const char* failure) {
  if (result == 0) return true;
  json_write_failure = failure;
  return false;
}

// Null texts go out as empty strings, keeping the generator's rule that a string argument is never
// null.
const char* text_of(const records_text_t& text) { return text.text != nullptr ? text.text : ""; }

bool write_document(const root_t* root, json_gener_t* g) {
  if (!step(json_gener_generate_object_start(g), "unable to start node")) return false;
  if (!step(json_gener_generate_string(g, "platform version"), "unable to write property id")) return false;
  if (!step(json_gener_generate_string(g, text_of(root->platform_version)), "unable to write text value")) {
    return false;
  }
  if (!step(json_gener_generate_string(g, "system types"), "unable to write property id")) return false;
  if (!step(json_gener_generate_object_start(g), "unable to start collection")) return false;
  sglib_image___version_info___root___system_types_t_iterator it;
  for (const entry_t* e = image___version_info___root___system_types_t___cit_init(root->system_types.tree, &it);
       e != nullptr; e = image___version_info___root___system_types_t___cit_next(&it)) {
    // The name is written in key position, so the generator makes it the member key of the
    // collection object.
    if (!step(json_gener_generate_string(g, e->key), "unable to write entry key")) return false;
    if (!step(json_gener_generate_object_start(g), "unable to start node")) return false;
    if (!step(json_gener_generate_string(g, "version"), "unable to write property id")) return false;
    if (!step(json_gener_generate_string(g, text_of(e->version)), "unable to write text value")) return false;
    if (!step(json_gener_generate_object_end(g), "unable to end node")) return false;
  }
  if (!step(json_gener_generate_object_end(g), "unable to end collection")) return false;
  return step(json_gener_generate_object_end(g), "unable to end node");
}

}  // namespace

int image___version_info___serialize_json_f(root_t* root, json_gener_t* gener) {
  // Cleared so a successful write leaves no text from an earlier failed one.
  json_write_failure = nullptr;
  if (write_document(root, gener)) return 0;
  return records_fail(root, json_write_failure);
}
