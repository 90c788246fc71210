#include "extractor/walk.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "runtime/failure.h"
#include "runtime/fs.h"

const char unable_to_write[] = "Unable to open '%s' for writing\n";

namespace {

// A directory on the way to the files, one of walk_t::levels.
struct level_t {
  int fd;        // the open directory; -1 when not held (see held_levels, release_levels)
  uint64_t end;  // where its name ends in walk_t::components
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
  // Storage from the first level on, so that components.data, which the walk reads directly
  // (enter_directory, shared_levels), is a text at every depth: "" at the output directory.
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
// and what the walk's caller can spare.
int open_in(walk_t* walk, int directory, const char* name, int flags, mode_t mode) {
  int fd = openat(directory, name, flags, mode);
  if (fd < 0 && errno == EMFILE) {
    bool released = release_levels(walk);
    if (walk->release()) released = true;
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

// How many levels below the output directory the file name, whose last component starts at
// leaf, shares with the file before: its leading directories that are, one by one, those held.
uint64_t shared_levels(walk_t* walk, const char* name, const char* leaf) {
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
  return shared;
}

// What follows the first count components of [name, leaf) (empty and "." ones not counted).
const char* skip_components(const char* name, const char* leaf, uint64_t count) {
  const char* cursor = name;
  size_t length;
  for (uint64_t skipped = 0; skipped < count; skipped++) next_component(&cursor, leaf, &length);
  return cursor;
}

// The open directory that holds the file name, whose last component starts at leaf. The name is
// read twice: once to find how many of the held levels are its leading directories
// (shared_levels), then, once the levels below those kept are left, to enter the rest of its
// directories one by one.
int directory_of(walk_t* walk, const char* name, const char* leaf) {
  if (dymarray_size(&walk->levels) == 0) enter_output(walk, name);
  uint64_t kept = shared_levels(walk, name, leaf);
  // A level that is not held (deeper than held_levels, or released) is entered again from the
  // deepest held level above it, one component at a time as at first, because opened by its path
  // it could now lead through a link. The output directory and the deepest level are always held.
  while (level_at(walk, kept)->fd < 0) kept--;
  leave_directories(walk, kept);
  const char* cursor = skip_components(name, leaf, kept);
  const char* component;
  size_t length;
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
  if (fd < 0 || !walk_ready_output(fd, walk->image_device, walk->image_inode, true)) {
    // Closed first: the refusal must not reach the file, whatever its descriptor.
    if (fd >= 0) close(fd);
    exit_refusing_file(walk, name);
  }
  return fd;
}

}  // namespace

bool walk_is_safe_name(const char* name) {
  // A leading separator would let fs_join replace the output directory.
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

bool walk_is_image(const struct stat* info, dev_t image_device, ino_t image_inode) {
  return info->st_dev == image_device && info->st_ino == image_inode;
}

bool walk_ready_output(int fd, dev_t image_device, ino_t image_inode, bool regular_only) {
  struct stat info;
  if (fstat(fd, &info) != 0 || walk_is_image(&info, image_device, image_inode)) return false;
  if (!S_ISREG(info.st_mode)) return !regular_only;
  // Only a file that has bytes is truncated: ext4 writes a truncated file out on close.
  return info.st_size == 0 || ftruncate(fd, 0) == 0;
}

void walk_start(walk_t* walk, const char* output, const struct stat* image, walk_release_t release) {
  walk->output = output;
  walk->image_device = image->st_dev;
  walk->image_inode = image->st_ino;
  walk->release = release;
  bucket_nil(&walk->components);
  dymarray_init(&walk->levels, sizeof(level_t), 16);
}

int walk_open_file(walk_t* walk, const char* name) {
  const char* slash = strrchr(name, '/');
  const char* leaf = slash != nullptr ? slash + 1 : name;
  // A name that ends in "/" or "." names a directory.
  if (leaf[0] == '\0' || strcmp(leaf, ".") == 0) exit_refusing_file(walk, name);
  return open_file(walk, directory_of(walk, name, leaf), leaf, name);
}

void walk_finish(walk_t* walk) {
  if (dymarray_size(&walk->levels) > 0) {
    leave_directories(walk, 0);
    close(level_at(walk, 0)->fd);
  }
  dymarray_destroy(&walk->levels);
  bucket_release(&walk->components);
}
