/*
 * Produces a version record whose system types carry resolved versions. It loads a binary version
 * record and a JSON stables document; for each system type in the input it looks up the name and
 * then the version among the stables, and writes version, '.' and the found stable text into a new
 * record, which is serialized as JSON. entry_point runs the steps in a fixed order: the two reads
 * fill the file-level documents record, resolve needs both, and write_result needs resolve's
 * result. Failures are reported at once through runtime_exit_failure, or runtime_err followed by
 * exit(1).
 */
#include "tamsel/tamsel.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "json/json.h"
#include "json/stables_json.h"
#include "json/version_info_json.h"
#include "records/version_info.h"
#include "runtime/failure.h"
#include "runtime/fs.h"
#include "runtime/runtime.h"
#include "runtime/stream.h"

namespace {

using versions_root_t = image___version_info___root_t;
using system_type_t = image___version_info___root___system_types_t;
using stables_root_t = data___stables___root_t;
using stable_system_type_t = data___stables___root___system_types_t;
using major_t = data___stables___root___system_types___majors_t;

// The documents live until the process ends; holding them here rather than in entry_point's
// frame keeps them reachable after it returns. The result shares the input's arena.
struct documents_t {
  // Allocator of the input and, from resolve on, of the result too.
  dympage_t* versions_arena;
  versions_root_t* input;
  versions_root_t* result;
  dympage_t* stables_arena;
  stables_root_t* stables;
};
documents_t documents;

// Shared by the three failures of producing the result; the argument is the record's error text or
// strerror's.
const char unable_to_produce[] = "Unable to produce version: %s\n";

void read_versions(const char* version_path) {
  documents.versions_arena = image___version_info___create_allocator_f();
  documents.input = image___version_info___root_t___allocate_f(documents.versions_arena);
  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, version_path);
  istream_t* in = fs_open_read(&path);
  if (in == nullptr) runtime_exit_failure("Unable to open '%s' for reading\n", version_path);
  // A non-zero result is a parse failure, whose text the parser leaves in input->error.
  if (image___version_info___parse_bin_f(documents.versions_arena, documents.input, in) != 0) {
    runtime_exit_failure("Unable to load binary versions: %s\n", documents.input->error);
  }
  // The stream and path are released only on the path that did not fail; finalize runs after the
  // stream is gone.
  istream_destroy(in);
  bucket_release(&path);
  image___version_info___finalize_f(documents.input);
}

void read_stables(const char* data_path) {
  documents.stables_arena = data___stables___create_allocator_f();
  documents.stables = data___stables___root_t___allocate_f(documents.stables_arena);
  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, data_path);
  // A file that cannot be opened reads as an input without tokens.
  istream_t* in = fs_open_read(&path);
  json_lexer_t* lexer = json_create_lexer(in);
  // A non-zero result is a parse failure, described in stables->error.
  if (data___stables___parse_json_f(documents.stables_arena, documents.stables, lexer) != 0) {
    runtime_exit_failure("Unable to load stable data: %s\n", documents.stables->error);
  }
  // The lexer goes first, as it reads from in; destroying in first would leave it holding a freed
  // stream.
  json_destroy_lexer(lexer);
  istream_destroy(in);
  bucket_release(&path);
  data___stables___finalize_f(documents.stables);
}

void resolve() {
  dympage_t* arena = documents.versions_arena;
  // Allocated in the versions arena, so it lives as long as the input.
  versions_root_t* result = image___version_info___root_t___allocate_f(arena);
  documents.result = result;
  // Writes into the fresh result cannot meet an assigned property or a duplicate name; checked
  // all the same, so a fault shows as a message rather than a wrong output.
  if (image___version_info___root_t___platform_version___iwrite_set(
          arena, result, documents.input->platform_version.text) != 0) {
    runtime_exit_failure(unable_to_produce, result->error);
  }
  // Storage for the iterator's state, sized by the generated it_bsize and aligned to 8.
  alignas(8) unsigned char iterator[image___version_info___root___system_types_t___it_bsize];
  for (const system_type_t* system_type =
           image___version_info___root___system_types_t___cit_init(documents.input->system_types.tree, iterator);
       system_type != nullptr; system_type = image___version_info___root___system_types_t___cit_next(iterator)) {
    const char* name = system_type->key;
    const char* version = system_type->version.text;
    const stable_system_type_t* stables =
        data___stables___root___system_types_t___find_cf(documents.stables, name);
    if (stables == nullptr) runtime_exit_failure("System type '%s' has no stables\n", name);
    // The majors of this system type are looked up by the input's version text.
    const major_t* major = data___stables___root___system_types___majors_t___find_cf(stables, version);
    if (major == nullptr) {
      // Both come from the version record.
      bucket_t shown_name;
      bucket_t shown_version;
      // Both texts pass through runtime_append_shown with SHOWN_ESCAPED before they are printed;
      // the tool then ends with status 1.
      runtime_append_shown(bucket_nil(&shown_name), name, SHOWN_ESCAPED);
      runtime_append_shown(bucket_nil(&shown_version), version, SHOWN_ESCAPED);
      runtime_err("System type '%s' has no stable for version '%s'\n", bucket_cstring(&shown_name),
                  bucket_cstring(&shown_version));
      exit(1);
    }

    bucket_t resolved;
    bucket_nil(&resolved);
    // Example: version "3" and a major whose stable text is "7" give "3.7". The null pointer ends
    // bucket_appendv's list.
    bucket_appendv(&resolved, version, ".", major->stable.text, static_cast<char*>(nullptr));
    system_type_t* entry = image___version_info___root_t___system_types___iwrite_create_entry(arena, result, name);
    // A null entry and a failed set both go to the same message, with result->error.
    if (entry == nullptr ||
        image___version_info___root___system_types_t___version___iwrite_set(arena, entry,
                                                                            bucket_cstring(&resolved)) != 0) {
      runtime_exit_failure(unable_to_produce, result->error);
    }
    // Released on every turn, so each system type starts with an empty bucket.
    bucket_release(&resolved);
  }
  image___version_info___finalize_f(result);
}

void write_result(const char* output_path) {
  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, output_path);
  ostream_t* out = fs_open_write(&path);
  if (out == nullptr) runtime_exit_failure("Unable to open '%s' for writing\n", output_path);
  // The generator writes into out, so it is destroyed before out is.
  json_gener_t* generator = json_create_gener(out, nullptr);
  if (image___version_info___serialize_json_f(documents.result, generator) != 0) {
    runtime_exit_failure(unable_to_produce, documents.result->error);
  }
  json_destroy_gener(generator);
  // The generator hands pieces to the file without looking at the result: a write that failed
  // shows only when the file is closed.
  errno = 0;
  if (ostream_destroy(out) != 0) runtime_exit_failure(unable_to_produce, strerror(errno != 0 ? errno : EIO));
  bucket_release(&path);
}

}  // namespace

// read_versions and read_stables fill documents, resolve reads both, write_result serializes
// resolve's result; the order cannot change.
void entry_point(image___tamsel___root_t* arguments) {
  read_versions(arguments->version);
  read_stables(arguments->data);
  resolve();
  write_result(arguments->output);
}
