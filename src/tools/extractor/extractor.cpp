#include "extractor/extractor.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "lib/fs.h"
#include "lib/runtime.h"
#include "lib/stream.h"
#include "records/archive.h"
#include "records/version_info.h"

namespace {

using index_root_t = image___archive_index___root_t;
using file_entry_t = image___archive_index___root___packages_t;
using header_root_t = image___version_info___root_t;

// The open archive and its two documents. They live until the process ends; holding them here
// rather than in entry_point's frame keeps them reachable after it returns.
struct archive_state_t {
  istream_t* image;
  dympage_t* header_arena;
  header_root_t* header;
  dympage_t* index_arena;
  index_root_t* index;
};
archive_state_t archive_state;

// One copy buffer for the process, whatever the files' sizes. Pieces this large cost one read
// and one write call each and stay within the processor's cache between the two.
constexpr uint64_t kCopyPieceSize = 256 * 1024;
unsigned char copy_buffer[kCopyPieceSize];

const char kUnableToExtract[] = "Unable to extract file '%s'\n";
const char kUnableToWrite[] = "Unable to open '%s' for writing\n";
const char kUnableToList[] = "Unable to list files, %s\n";

// The system's text for a failed flush or close; the C library may leave no number behind.
const char* system_text(int error) { return strerror(error != 0 ? error : EIO); }

// Copies the archived file's bytes to out. 0, or -1 when the seek, a read or a write fell short.
int copy_file(istream_t* image, const file_entry_t* file, ostream_t* out) {
  // A stream that cannot seek would otherwise hand out whatever bytes come next.
  if (istream_seek_pos(image, 0, file->offset.value) != 0) return -1;
  uint64_t remaining = static_cast<uint64_t>(file->size.value);
  while (remaining > 0) {
    uint64_t piece = remaining < kCopyPieceSize ? remaining : kCopyPieceSize;
    if (istream_read_len(image, copy_buffer, piece) != piece) return -1;
    if (ostream_write_len(out, copy_buffer, piece) != piece) return -1;
    remaining -= piece;
  }
  return 0;
}

// Whether name, joined to the output directory, names something strictly below it: no leading
// separator (fs_join would let it replace the directory), no ".." component, and at least one
// component that is neither empty nor ".".
bool is_safe_name(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return false;
  bool below = false;
  const char* component = name;
  for (;;) {
    const char* end = strchr(component, '/');
    size_t length = end != nullptr ? static_cast<size_t>(end - component) : strlen(component);
    if (length == 2 && component[0] == '.' && component[1] == '.') return false;
    if (length > 1 || (length == 1 && component[0] != '.')) below = true;
    if (end == nullptr) return below;
    component = end + 1;
  }
}

void extract_files(const char* output) {
  alignas(8) unsigned char iterator[image___archive_index___root___packages_t___it_bsize];
  for (const file_entry_t* file =
           image___archive_index___root___packages_t___cit_init(archive_state.index->packages.tree, iterator);
       file != nullptr; file = image___archive_index___root___packages_t___cit_next(iterator)) {
    if (!is_safe_name(file->key)) records_exit_failure(kUnableToExtract, file->key);
    bucket_t destination;
    bucket_nil(&destination);
    fs_init(&destination, output);
    fs_join(&destination, file->key);
    // Only the missing directories are made before the one open that creates the file: a
    // second open that truncates the new, empty file makes ext4 write it out on close.
    bucket_t directory;
    bucket_nil(&directory);
    fs_dirname(&destination, &directory);
    // A failure here shows when the file is opened.
    fs_mkdir_recursive(&directory);
    bucket_release(&directory);
    ostream_t* out = fs_open_write(&destination);
    if (out == nullptr) records_exit_failure(kUnableToWrite, bucket_cstring(&destination));
    int copied = copy_file(archive_state.image, file, out);
    // The file is complete only once its close succeeded.
    if (ostream_destroy(out) != 0 || copied != 0) records_exit_failure(kUnableToExtract, file->key);
    bucket_release(&destination);
  }
}

// The lines are those of runtime_log, "[pid] " and all, but go out through standard output's
// buffer: a flush per line would cost two system calls for each of many thousand files.
void list_files() {
  ostream_t* out = ostream_create_stdout();
  const int pid = runtime_pid();
  errno = 0;
  alignas(8) unsigned char iterator[image___archive_index___root___packages_t___it_bsize];
  for (const file_entry_t* file =
           image___archive_index___root___packages_t___cit_init(archive_state.index->packages.tree, iterator);
       file != nullptr; file = image___archive_index___root___packages_t___cit_next(iterator)) {
    char head[64];
    uint64_t head_length = static_cast<uint64_t>(
        snprintf(head, sizeof head, "[%d] %10llu ", pid, static_cast<unsigned long long>(file->size.value)));
    uint64_t key_length = strlen(file->key);
    if (ostream_write_len(out, head, head_length) != head_length ||
        ostream_write_len(out, file->key, key_length) != key_length || ostream_write_len(out, "\n", 1) != 1) {
      records_exit_failure(kUnableToList, system_text(errno));
    }
  }
  errno = 0;
  if (ostream_destroy(out) != 0) records_exit_failure(kUnableToList, system_text(errno));
}

void read_file(const char* name) {
  const file_entry_t* file = image___archive_index___root___packages_t___find_cf(archive_state.index, name);
  if (file == nullptr) records_exit_failure(kUnableToExtract, name);
  ostream_t* out = ostream_create_stdout();
  int copied = copy_file(archive_state.image, file, out);
  // Standard output is buffered: a failed write may only show in the final flush.
  if (ostream_destroy(out) != 0 || copied != 0) records_exit_failure(kUnableToExtract, name);
}

void write_version(const char* output) {
  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, output);
  ostream_t* out = fs_open_write(&path);
  if (out == nullptr) records_exit_failure(kUnableToWrite, output);
  if (image___version_info___serialize_bin_f(archive_state.header, out) != 0) {
    records_exit_failure("Unable to write versions, %s\n", archive_state.header->error);
  }
  errno = 0;
  if (ostream_destroy(out) != 0) records_exit_failure("Unable to write versions, %s\n", system_text(errno));
  bucket_release(&path);
}

}  // namespace

void Extractor::entry_point(image___extractor___root_t* arguments) {
  archive_state_t& state = archive_state;

  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, arguments->image);
  state.image = fs_open_read(&path);
  bucket_release(&path);
  if (state.image == nullptr) records_exit_failure("Unable to open '%s' for reading\n", arguments->image);

  state.header_arena = image___version_info___create_allocator_f();
  state.header = image___version_info___root_t___allocate_f(state.header_arena);
  if (archive_read_header(state.header_arena, state.header, state.image) != 0) {
    records_exit_failure("Unable to read archive header, %s\n", state.header->error);
  }
  image___version_info___finalize_f(state.header);

  state.index_arena = image___archive_index___create_allocator_f();
  state.index = image___archive_index___root_t___allocate_f(state.index_arena);
  if (archive_read_index(state.index_arena, state.index, state.image) != 0) {
    records_exit_failure("Unable to read archive index, %s\n", state.index->error);
  }
  image___archive_index___finalize_f(state.index);

  const image___extractor___root___operation_t& operation = arguments->operation_args;
  switch (arguments->operation) {
    case 0: extract_files(operation.extract_args.output); break;
    case 1: list_files(); break;
    case 2: read_file(operation.read_args.file); break;
    case 3: write_version(operation.version_args.output); break;
  }
}
