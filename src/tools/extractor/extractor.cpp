#include "extractor/extractor.h"
#include "extractor/copy.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "records/archive.h"
#include "records/version_info.h"
#include "runtime/dymarray.h"
#include "runtime/fs.h"
#include "runtime/runtime.h"
#include "runtime/stream.h"
#include "toolbox/retry_eintr.h"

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

bool is_image(const struct stat& info) {
  return info.st_dev == archive_state.identity.st_dev && info.st_ino == archive_state.identity.st_ino;
}

const char unable_to_extract[] = "Unable to extract file '%s'\n";
const char unable_to_write[] = "Unable to open '%s' for writing\n";
const char unable_to_list[] = "Unable to list files, %s\n";

// The system's text for a failed flush or close; the C library may leave no number behind.
const char* system_text(int error) { return strerror(error != 0 ? error : EIO); }

// copy_file of an entry of the index, whose offset and size are at least 1.
int copy_archived(int image, const file_entry_t* file, int out) {
  return copy_file(image, static_cast<uint64_t>(file->offset.value), static_cast<uint64_t>(file->size.value), out);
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

// The directories that extraction walks through, held open from one file to the next: files
// come in path order, so most share their directory, or most of it, with the file before. Every
// directory below the output one is entered without following a link, so nothing that already
// exists there can lead a file outside it.
struct level_t {
  int fd;        // the open directory; -1 when not held (see held_levels, release_levels)
  uint64_t end;  // where its name ends in walk_t::components
};
struct walk_t {
  const char* output;   // the output directory as given; it may be a link
  bucket_t components;  // the names of the levels below output, joined by '/'
  dymarray_t levels;    // level_t: [0] output itself, then one per component; empty before the first file
};

// Levels below this one are held only while they are the deepest, so a path of thousands of
// components does not run out of descriptors.
constexpr uint64_t held_levels = 64;

// The levels are opened for search alone, as a walk by path would use them: a directory that
// lets its user create files but not list them (a drop box of mode 0333, or 0111 on the way)
// is entered all the same. Their descriptors serve only as the base of openat and mkdirat,
// which Linux allows on an O_PATH descriptor (reading, fchmod or futimens on one would fail
// with EBADF).
constexpr int level_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;

level_t* level_at(walk_t* walk, uint64_t index) { return static_cast<level_t*>(dymarray_at(&walk->levels, index)); }
uint64_t depth_of(const walk_t* walk) { return dymarray_size(&walk->levels) - 1; }

// Prints that the file name cannot be opened for writing, naming it below the output directory,
// and ends the process.
[[noreturn]] void exit_refusing_file(const walk_t* walk, const char* name) {
  bucket_t destination;
  fs_init(&destination, walk->output);
  fs_join(&destination, name);
  runtime_exit_failure(unable_to_write, bucket_cstring(&destination));
}

// Opens the output directory, creating it and its parents when missing. The user named it, so
// it is followed even when it is a link.
void enter_output(walk_t* walk, const char* file) {
  bucket_t output;
  fs_init(&output, walk->output);
  // A failure here shows in the open.
  fs_mkdir_recursive(&output);
  bucket_release(&output);
  level_t* level = static_cast<level_t*>(dymarray_alloc(&walk->levels));
  // An empty output joins to names of the working directory's.
  level->fd = open(walk->output[0] != '\0' ? walk->output : ".", level_flags);
  level->end = 0;
  bucket_cstring(&walk->components);
  if (level->fd < 0) exit_refusing_file(walk, file);
}

// Closes the held levels that the file at hand does not need: all but the output directory and
// the deepest. Whether any was closed.
bool release_levels(walk_t* walk) {
  bool released = false;
  for (uint64_t index = 1; index < depth_of(walk); index++) {
    level_t* level = level_at(walk, index);
    if (level->fd >= 0) {
      close(level->fd);
      level->fd = -1;
      released = true;
    }
  }
  return released;
}

// openat in the deepest level, directory; out of descriptors, it tries once more after
// releasing the levels that are not needed, which are entered again when a later file needs them,
// and the copies' pipe.
int open_in(walk_t* walk, int directory, const char* name, int flags, mode_t mode) {
  int fd = openat(directory, name, flags, mode);
  if (fd < 0 && errno == EMFILE) {
    bool released = release_levels(walk);
    if (copy_release_pipe()) released = true;
    if (released) fd = openat(directory, name, flags, mode);
  }
  return fd;
}

// Enters the directory name (length bytes, not terminated) below the deepest level, creating it
// when it is missing. A link or anything but a directory there refuses the file.
void enter_directory(walk_t* walk, const char* name, size_t length, const char* file) {
  bucket_t* components = &walk->components;
  if (components->length > 0) bucket_push(components, '/');
  uint64_t start = components->length;
  for (size_t i = 0; i < length; i++) bucket_push(components, name[i]);
  const char* entry = components->data + start;
  uint64_t depth = depth_of(walk);
  int parent = level_at(walk, depth)->fd;
  // O_NOFOLLOW with O_PATH would open a link itself; O_DIRECTORY then refuses it (ENOTDIR).
  const int flags = level_flags | O_NOFOLLOW;
  int fd = open_in(walk, parent, entry, flags, 0);
  if (fd < 0 && errno == ENOENT) {
    // A dangling link makes mkdirat fail with EEXIST, and the open below then refuses it.
    if (mkdirat(parent, entry, 0777) != 0 && errno != EEXIST) exit_refusing_file(walk, file);
    fd = open_in(walk, parent, entry, flags, 0);
  }
  if (fd < 0) exit_refusing_file(walk, file);
  if (depth > held_levels) {
    close(parent);
    level_at(walk, depth)->fd = -1;
  }
  level_t* level = static_cast<level_t*>(dymarray_alloc(&walk->levels));
  level->fd = fd;
  level->end = components->length;
}

// Closes the levels below depth.
void leave_directories(walk_t* walk, uint64_t depth) {
  for (uint64_t index = depth + 1; index <= depth_of(walk); index++) {
    if (level_at(walk, index)->fd >= 0) close(level_at(walk, index)->fd);
  }
  dymarray_rewind(&walk->levels, depth + 1);
  bucket_drop(&walk->components, walk->components.length - level_at(walk, depth)->end);
}

// The next component of [*cursor, end) that is neither empty nor "." (which add nothing to a
// path); its length in *length. Null when none is left.
const char* next_component(const char** cursor, const char* end, size_t* length) {
  while (*cursor < end) {
    const char* start = *cursor;
    const char* slash = static_cast<const char*>(memchr(start, '/', static_cast<size_t>(end - start)));
    const char* stop = slash != nullptr ? slash : end;
    *cursor = slash != nullptr ? slash + 1 : end;
    *length = static_cast<size_t>(stop - start);
    if (*length > 1 || (*length == 1 && start[0] != '.')) return start;
  }
  return nullptr;
}

// The open directory that holds the file name, whose last component starts at leaf, entered
// from the levels that it shares with the file before.
int directory_of(walk_t* walk, const char* name, const char* leaf) {
  if (dymarray_size(&walk->levels) == 0) enter_output(walk, name);
  const char* cursor = name;
  const char* component;
  size_t length;
  uint64_t shared = 0;
  while (shared < depth_of(walk) && (component = next_component(&cursor, leaf, &length)) != nullptr) {
    uint64_t start = shared == 0 ? 0 : level_at(walk, shared)->end + 1;
    if (level_at(walk, shared + 1)->end - start != length ||
        memcmp(walk->components.data + start, component, length) != 0) {
      break;
    }
    shared++;
  }
  // A level that is not held (deeper than held_levels, or released) is entered again from the
  // deepest held one above it; the output directory and the deepest level are always held.
  while (level_at(walk, shared)->fd < 0) shared--;
  leave_directories(walk, shared);
  cursor = name;
  for (uint64_t skipped = 0; skipped < shared; skipped++) next_component(&cursor, leaf, &length);
  while ((component = next_component(&cursor, leaf, &length)) != nullptr) {
    enter_directory(walk, component, length, name);
  }
  return level_at(walk, depth_of(walk))->fd;
}

// Opens the file leaf in directory for writing, created or emptied. Refuses, before anything is
// truncated, a link (O_NOFOLLOW), whatever is not a regular file, and the image itself.
int open_file(walk_t* walk, int directory, const char* leaf, const char* name) {
  // O_NONBLOCK: opening a FIFO without a reader must not wait for one. Regular files ignore it.
  int fd = open_in(walk, directory, leaf, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat info;
  bool usable = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !is_image(info);
  // Only a file that has bytes is truncated: ext4 writes a truncated file out on close.
  if (usable && info.st_size > 0 && ftruncate(fd, 0) != 0) usable = false;
  if (!usable) {
    // Closed first: the refusal must not reach the file, whatever its descriptor.
    if (fd >= 0) close(fd);
    exit_refusing_file(walk, name);
  }
  return fd;
}

void extract_files(const char* output) {
  walk_t walk;
  walk.output = output;
  bucket_nil(&walk.components);
  dymarray_init(&walk.levels, sizeof(level_t), 16);
  const int image = fs_file_descriptor(archive_state.image);
  alignas(8) unsigned char iterator[image___archive_index___root___packages_t___it_bsize];
  for (const file_entry_t* file =
           image___archive_index___root___packages_t___cit_init(archive_state.index->packages.tree, iterator);
       file != nullptr; file = image___archive_index___root___packages_t___cit_next(iterator)) {
    if (!is_safe_name(file->key)) runtime_exit_failure(unable_to_extract, file->key);
    const char* slash = strrchr(file->key, '/');
    const char* leaf = slash != nullptr ? slash + 1 : file->key;
    // A name that ends in "/" or "." names a directory.
    if (leaf[0] == '\0' || strcmp(leaf, ".") == 0) exit_refusing_file(&walk, file->key);
    int out = open_file(&walk, directory_of(&walk, file->key, leaf), leaf, file->key);
    int copied = copy_archived(image, file, out);
    // The file is complete only once its close succeeded.
    if (close(out) != 0 || copied != 0) runtime_exit_failure(unable_to_extract, file->key);
  }
  if (dymarray_size(&walk.levels) > 0) {
    leave_directories(&walk, 0);
    close(level_at(&walk, 0)->fd);
  }
  dymarray_destroy(&walk.levels);
  bucket_release(&walk.components);
}

// Standard output on the image (">> image", "1<> image") would write into the archive being read;
// it is refused, named as the image, before anything is written.
void refuse_image_as_output(const char* image) {
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) == 0 && is_image(info)) runtime_exit_failure(unable_to_write, image);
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
      runtime_append_shown(&shown, file->key, RUNTIME_SHOWN_MASKED);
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
  bucket_t path;
  bucket_nil(&path);
  fs_init(&path, output);
  // Opening for writing truncates: the image itself must be refused before.
  struct stat info;
  if (stat(output, &info) == 0 && is_image(info)) runtime_exit_failure(unable_to_write, output);
  ostream_t* out = fs_open_write(&path);
  if (out == nullptr) runtime_exit_failure(unable_to_write, output);
  if (image___version_info___serialize_bin_f(archive_state.header, out) != 0) {
    runtime_exit_failure("Unable to write versions, %s\n", archive_state.header->error);
  }
  errno = 0;
  if (ostream_destroy(out) != 0) runtime_exit_failure("Unable to write versions, %s\n", system_text(errno));
  bucket_release(&path);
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
