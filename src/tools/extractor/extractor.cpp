#include "extractor/extractor.h"
#include "extractor/copy.h"
#include "extractor/walk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "records/archive.h"
#include "records/version_info.h"
#include "runtime/failure.h"
#include "runtime/fs.h"
#include "runtime/runtime.h"
#include "runtime/stream.h"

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
  struct stat identity;  // the image's device and inode, which no output may share
};
archive_state_t archive_state;

const char unable_to_extract[] = "Unable to extract file '%s'\n";
const char unable_to_list[] = "Unable to list files, %s\n";

// The system's text for a failed flush or close; the C library may leave no number behind.
const char* system_text(int error) { return strerror(error != 0 ? error : EIO); }

// copy_file of an entry of the index, whose offset and size are at least 1.
int copy_archived(int image, const file_entry_t* file, int out) {
  return copy_file(image, static_cast<uint64_t>(file->offset.value), static_cast<uint64_t>(file->size.value), out);
}

void extract_files(const char* output) {
  walk_t walk;
  // Out of descriptors, the walk may take back the pipe that the copies hold between files.
  walk_start(&walk, output, &archive_state.identity, copy_release_pipe);
  const int image = fs_file_descriptor(archive_state.image);
  alignas(8) unsigned char iterator[image___archive_index___root___packages_t___it_bsize];
  for (const file_entry_t* file =
           image___archive_index___root___packages_t___cit_init(archive_state.index->packages.tree, iterator);
       file != nullptr; file = image___archive_index___root___packages_t___cit_next(iterator)) {
    if (!walk_is_safe_name(file->key)) runtime_exit_failure(unable_to_extract, file->key);
    int out = walk_open_file(&walk, file->key);
    int copied = copy_archived(image, file, out);
    // The file is complete only once its close succeeded.
    if (close(out) != 0 || copied != 0) runtime_exit_failure(unable_to_extract, file->key);
  }
  walk_finish(&walk);
}

// Standard output on the image (">> image", "1<> image") would write into the archive being read;
// it is refused, named as the image, before anything is written.
void refuse_image_as_output(const char* image) {
  struct stat info;
  const struct stat& identity = archive_state.identity;
  if (fstat(STDOUT_FILENO, &info) == 0 && walk_is_image(&info, identity.st_dev, identity.st_ino)) {
    runtime_exit_failure(unable_to_write, image);
  }
}

// Output gathered into large writes.
struct listing_t {
  ostream_t* out;
  uint64_t used;
  char data[64 * 1024];
};
listing_t listing;

void write_listing(const void* data, uint64_t length) {
  if (ostream_write_len(listing.out, data, length) != length) runtime_exit_failure(unable_to_list, system_text(errno));
}

void put_listing(const char* data, uint64_t length) {
  if (listing.used + length > sizeof listing.data) {
    write_listing(listing.data, listing.used);
    listing.used = 0;
  }
  if (length > sizeof listing.data) {
    write_listing(data, length);
  } else {
    memcpy(listing.data + listing.used, data, length);
    listing.used += length;
  }
}

// The lines are those of runtime_log with "%10llu %s\n", "[pid] " and all, but gathered into
// large writes and formatted by hand: a flush per line would cost two system calls for each of
// many thousand files, and printf's formatting costs more than the rest of the listing.
// Names go out byte for byte to a pipe or a file, where scripts read them; on a terminal each
// control byte of a name shows as '?', so that a name cannot act on the terminal.
void list_files() {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  bucket_t shown;
  bucket_nil(&shown);
  listing.out = ostream_create_stdout();
  listing.used = 0;
  char prefix[32];
  const uint64_t prefix_length = static_cast<uint64_t>(snprintf(prefix, sizeof prefix, "[%d] ", runtime_pid()));
  errno = 0;
  alignas(8) unsigned char iterator[image___archive_index___root___packages_t___it_bsize];
  for (const file_entry_t* file =
           image___archive_index___root___packages_t___cit_init(archive_state.index->packages.tree, iterator);
       file != nullptr; file = image___archive_index___root___packages_t___cit_next(iterator)) {
    // The size right-aligned in at least 10 columns, then a blank.
    char number[24];
    char* digits = number + sizeof number;
    *--digits = ' ';
    for (uint64_t size = static_cast<uint64_t>(file->size.value); size != 0 || digits == number + sizeof number - 1;
         size /= 10) {
      *--digits = static_cast<char>('0' + size % 10);
    }
    while (number + sizeof number - digits < 11) *--digits = ' ';
    put_listing(prefix, prefix_length);
    put_listing(digits, static_cast<uint64_t>(number + sizeof number - digits));
    if (terminal) {
      runtime_append_shown(&shown, file->key, SHOWN_MASKED);
      put_listing(bucket_cstring(&shown), shown.length);
      bucket_drop(&shown, shown.length);
    } else {
      put_listing(file->key, strlen(file->key));
    }
    put_listing("\n", 1);
  }
  bucket_release(&shown);
  write_listing(listing.data, listing.used);
  errno = 0;
  if (ostream_destroy(listing.out) != 0) runtime_exit_failure(unable_to_list, system_text(errno));
}

void write_file_to_stdout(const char* name) {
  const file_entry_t* file = image___archive_index___root___packages_t___find_cf(archive_state.index, name);
  if (file == nullptr) runtime_exit_failure(unable_to_extract, name);
  // Nothing went through standard output's buffer, so the bytes go straight to its descriptor.
  if (copy_archived(fs_file_descriptor(archive_state.image), file, STDOUT_FILENO) != 0) {
    runtime_exit_failure(unable_to_extract, name);
  }
}

void write_version(const char* output) {
  // Truncated only once the open descriptor is known not to be the image (walk_ready_output).
  int fd = open(output, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0 || !walk_ready_output(fd, archive_state.identity.st_dev, archive_state.identity.st_ino, false)) {
    if (fd >= 0) close(fd);
    runtime_exit_failure(unable_to_write, output);
  }
  ostream_t* out = fs_open_write_descriptor(fd);
  if (out == nullptr) runtime_exit_failure(unable_to_write, output);
  if (image___version_info___serialize_bin_f(archive_state.header, out) != 0) {
    runtime_exit_failure("Unable to write versions, %s\n", archive_state.header->error);
  }
  errno = 0;
  if (ostream_destroy(out) != 0) runtime_exit_failure("Unable to write versions, %s\n", system_text(errno));
}

}  // namespace

void Extractor::entry_point(image___extractor___root_t* arguments) {
  archive_state_t& state = archive_state;

  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, arguments->image);
  state.image = fs_open_read_file(&path);
  bucket_release(&path);
  if (state.image == nullptr || fstat(fs_file_descriptor(state.image), &state.identity) != 0) {
    runtime_exit_failure("Unable to open '%s' for reading\n", arguments->image);
  }

  state.header_arena = image___version_info___create_allocator_f();
  state.header = image___version_info___root_t___allocate_f(state.header_arena);
  if (archive_read_header(state.header_arena, state.header, state.image) != 0) {
    runtime_exit_failure("Unable to read archive header, %s\n", state.header->error);
  }
  image___version_info___finalize_f(state.header);

  state.index_arena = image___archive_index___create_allocator_f();
  state.index = image___archive_index___root_t___allocate_f(state.index_arena);
  if (archive_read_index(state.index_arena, state.index, state.image) != 0) {
    runtime_exit_failure("Unable to read archive index, %s\n", state.index->error);
  }
  image___archive_index___finalize_f(state.index);

  const image___extractor___root___operation_t& operation = arguments->operation_args;
  // Switching on the choice type lets the compiler flag an alternative without a case.
  switch (static_cast<image___extractor___root___operation_choice_t>(arguments->operation)) {
    case image___extractor___root___operation___extract: extract_files(operation.extract_args.output); break;
    case image___extractor___root___operation___list:
      refuse_image_as_output(arguments->image);
      list_files();
      break;
    case image___extractor___root___operation___read:
      refuse_image_as_output(arguments->image);
      write_file_to_stdout(operation.read_args.file);
      break;
    case image___extractor___root___operation___version: write_version(operation.version_args.output); break;
  }
}
