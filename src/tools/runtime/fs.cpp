/*
 * Wraps POSIX file calls around paths held in buckets: join, dirname and basename build paths,
 * stat-based queries and mutators act on them, and factories wrap a FILE in istream_t or ostream_t
 * records whose function pointers lead back to the fs_file_* functions. Those functions cast the
 * stream pointer back to its enclosing record, so base must stay the first member of both records.
 * Most calls return 0 on success and a negative value on failure. Directory iteration keeps the
 * DIR open across fs_dir_read calls and closes it when the entries run out.
 */
#include "runtime/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "runtime/memory.h"

namespace {

struct file_istream_t {
  istream_t base;
  FILE* file;  // owned
};

struct file_ostream_t {
  ostream_t base;
  FILE* file;  // owned
};

const char* path_text(bucket_t* path) { return bucket_cstring(path); }

// Hands a freshly built bucket over to out, releasing what out held.
void replace_bucket(bucket_t* out, bucket_t* fresh) {
  // fresh's members move into out, so the caller must not release fresh afterwards.
  bucket_release(out);
  *out = *fresh;
}

// A file input stream that owns file; null for a null file.
istream_t* file_istream(FILE* file) {
  if (file == nullptr) return nullptr;
  file_istream_t* stream = static_cast<file_istream_t*>(tools_malloc(sizeof(file_istream_t)));
  stream->base.read_len = fs_file_read_len;
  stream->base.seek_pos = fs_file_seek_pos;
  // The typed local picks the istream_t overload of fs_file_finalize; the ostream factory does the
  // same for its own.
  int (*finalize)(istream_t*) = fs_file_finalize;
  stream->base.finalize = finalize;
  stream->file = file;
  return &stream->base;
}

// A file output stream that owns file; null for a null file.
ostream_t* file_ostream(FILE* file) {
  if (file == nullptr) return nullptr;
  file_ostream_t* stream = static_cast<file_ostream_t*>(tools_malloc(sizeof(file_ostream_t)));
  stream->base.write_len = fs_file_write_len;
  int (*finalize)(ostream_t*) = fs_file_finalize;
  stream->base.finalize = finalize;
  stream->file = file;
  return &stream->base;
}

// With FTW_DEPTH a directory's entries come before the directory itself, so remove only ever meets
// files and emptied directories; returning -1 stops the walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path) == 0 ? 0 : -1;
}

}  // namespace

int fs_init(bucket_t* out, const char* text) {
  // Overwrites out without freeing it, so out must be fresh or released.
  bucket_nil(out);
  bucket_append(out, text);
  return 0;
}

int fs_copy(bucket_t* out, bucket_t* path) {
  bucket_nil(out);
  // For a bucket without storage data is null, which bucket_append treats as nothing, so the copy
  // is empty.
  bucket_append(out, path->data);
  return 0;
}

int fs_join(bucket_t* path, const char* name) {
  // A leading slash or backslash replaces the whole path; otherwise a slash is added only between
  // a non-empty path and a name. So "a" plus "b" gives "a/b", "a/" plus "b" gives "a/b", and "a"
  // plus "/b" gives "/b".
  if (name == nullptr || name[0] == '\0') return 0;
  if (name[0] == '/' || name[0] == '\\') {
    bucket_release(path);
  } else if (path->length > 0 && path->data[path->length - 1] != '/') {
    bucket_push(path, '/');
  }
  bucket_append(path, name);
  return 0;
}

int fs_joinv(bucket_t* path, const char* name, ...) {
  va_list names;
  va_start(names, name);
  // The list ends at a null name; a later absolute name discards everything joined before it.
  for (const char* next = name; next != nullptr; next = va_arg(names, const char*)) {
    fs_join(path, next);
  }
  va_end(names);
  return 0;
}

int fs_join_ext(bucket_t* path, const char* name, const char* extension) {
  fs_join(path, name);
  // No dot is added, so the extension must bring its own.
  bucket_append(path, extension);
  return 0;
}

int fs_realpath(bucket_t* path) {
  // Linux's realpath needs a PATH_MAX (4096) buffer when given one; letting it allocate avoids
  // tying the result to a fixed buffer of ours.
  char* resolved = realpath(path_text(path), nullptr);
  // On failure the path keeps its old text.
  if (resolved == nullptr) return -1;
  bucket_t fresh;
  fs_init(&fresh, resolved);
  free(resolved);
  replace_bucket(path, &fresh);
  return 0;
}

int fs_dirname(bucket_t* path, bucket_t* out) {
  const char* text = path_text(path);
  const char* slash = strrchr(text, '/');
  bucket_t fresh;
  bucket_nil(&fresh);
  if (slash == nullptr) {
    bucket_append(&fresh, ".");
  } else if (slash == text) {
    bucket_append(&fresh, "/");
  } else {
    // Example "a/b/c": the last slash is at 3 and the length is 5, so 2 bytes are dropped, leaving
    // "a/b"; "a/b/" gives "a/b". fresh is complete before out is released, so out may be the same
    // bucket as path.
    bucket_append(&fresh, text);
    bucket_drop(&fresh, fresh.length - static_cast<uint64_t>(slash - text));
  }
  replace_bucket(out, &fresh);
  return 0;
}

int fs_basename(bucket_t* path, bucket_t* out) {
  const char* text = path_text(path);
  const char* slash = strrchr(text, '/');
  bucket_t fresh;
  bucket_nil(&fresh);
  // Text after the last slash only: "a/b" gives "b", while a name with no slash and a path ending
  // in a slash both give an empty string.
  bucket_append(&fresh, slash == nullptr ? "" : slash + 1);
  replace_bucket(out, &fresh);
  return 0;
}

int fs_exists(bucket_t* path) {
  struct stat info;
  return stat(path_text(path), &info) == 0 ? 1 : 0;
}

int fs_type(bucket_t* path) {
  struct stat info;
  if (stat(path_text(path), &info) != 0) return 0;
  // Codes: 0 when stat fails, 2 regular file, 3 directory, 4 socket, 1 anything else; stat follows
  // symlinks, so a link reports its target.
  if (S_ISREG(info.st_mode)) return 2;
  if (S_ISDIR(info.st_mode)) return 3;
  if (S_ISSOCK(info.st_mode)) return 4;
  return 1;
}

uint64_t fs_size(bucket_t* path) {
  struct stat info;
  // A missing file and an empty file both give 0.
  if (stat(path_text(path), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

int64_t fs_get_mtime(bucket_t* path) {
  struct stat info;
  if (stat(path_text(path), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_mtime);
}

int fs_set_mode(bucket_t* path, uint32_t mode) {
  return chmod(path_text(path), static_cast<mode_t>(mode));
}

int fs_set_mtime(bucket_t* path, int64_t seconds) {
  struct utimbuf times;
  times.actime = static_cast<time_t>(seconds);
  // Access and modification time both get seconds.
  times.modtime = static_cast<time_t>(seconds);
  return utime(path_text(path), &times);
}

// The process umask trims the 0777.
int fs_mkdir(bucket_t* path) { return mkdir(path_text(path), 0777); }

int fs_mkdir_recursive(bucket_t* path) {
  const char* text = path_text(path);
  struct stat info;
  // Any existing entry counts as success, even when it is not a directory.
  if (stat(text, &info) == 0) return 0;
  // One pass over the prefixes that end before each separator: no recursion per component, and
  // it ends whatever the path (a deleted working directory, thousands of components).
  bucket_t prefix;
  fs_init(&prefix, text);
  char* scratch = bucket_cstring(&prefix);
  int result = 0;
  // Starting at 1 skips a leading root slash, and a slash after another slash is skipped; "/a/b/c"
  // creates "/a" and "/a/b" here, then "/a/b/c" below. EEXIST covers a prefix that appeared
  // between stat and mkdir. The cuts are made in prefix's copy, so the caller's path stays intact.
  for (uint64_t i = 1; i < prefix.length && result == 0; ++i) {
    if (scratch[i] != '/' || scratch[i - 1] == '/') continue;
    scratch[i] = '\0';
    if (stat(scratch, &info) != 0 && mkdir(scratch, 0777) != 0 && errno != EEXIST) result = -1;
    scratch[i] = '/';
  }
  // A trailing separator has already made the directory itself.
  if (result == 0 && stat(text, &info) != 0) result = mkdir(text, 0777);
  bucket_release(&prefix);
  return result;
}

int fs_remove(bucket_t* path) { return remove(path_text(path)); }

int fs_remove_recursive(bucket_t* path) {
  // Up to 32 descriptors are used; FTW_PHYS removes symlinks rather than their targets, and
  // FTW_MOUNT stays on the starting file system.
  int result = nftw(path_text(path), remove_entry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  return result == 0 ? 0 : -1;
}

int fs_rename(bucket_t* from, bucket_t* to) { return rename(path_text(from), path_text(to)); }

int fs_touch(bucket_t* path) {
  // "wb" truncates an existing file to zero bytes.
  FILE* file = fopen(path_text(path), "wb");
  if (file == nullptr) return -1;
  return fclose(file) == 0 ? 0 : -1;
}

int fs_touch_path(bucket_t* path) {
  bucket_t directory;
  bucket_nil(&directory);
  // The parent directories are created first, then the file.
  fs_dirname(path, &directory);
  int result = fs_mkdir_recursive(&directory);
  bucket_release(&directory);
  if (result != 0) return result;
  return fs_touch(path);
}

int fs_fcopy(bucket_t* destination, bucket_t* source) {
  // The source is opened first so that a missing source does not truncate the destination.
  FILE* input = fopen(path_text(source), "rb");
  if (input == nullptr) return -1;
  FILE* output = fopen(path_text(destination), "wb");
  if (output == nullptr) {
    fclose(input);
    return -1;
  }
  int result = 0;
  char piece[1024];
  for (;;) {
    size_t count = fread(piece, 1, sizeof piece, input);
    if (count > 0 && fwrite(piece, 1, count, output) != count) {
      result = -1;
      break;
    }
    // A short read ends the copy; ferror tells a read error apart from end of file.
    if (count < sizeof piece) {
      if (ferror(input)) result = -1;
      break;
    }
  }
  fclose(input);
  // The output close is checked because buffered bytes are only written out then.
  if (fclose(output) != 0) result = -1;
  return result;
}

istream_t* fs_open_read(bucket_t* path) { return file_istream(fopen(path_text(path), "rb")); }

istream_t* fs_open_read_file(bucket_t* path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
  int fd = open(path_text(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  int refusal = 0;
  if (fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    refusal = ESPIPE;
  } else {
    // Reads of a device such as a terminal must wait for their bytes again.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refusal = errno;
  }
  FILE* file = refusal == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (refusal == 0) refusal = errno;
    close(fd);
    // errno is set after close so the caller sees the refusal reason rather than anything close
    // left.
    errno = refusal;
  }
  return file_istream(file);
}

int fs_file_descriptor(istream_t* stream) {
  if (stream == nullptr) return -1;
  // The stream must come from this file's input factories, since the cast assumes a
  // file_istream_t.
  return fileno(reinterpret_cast<file_istream_t*>(stream)->file);
}

ostream_t* fs_open_write(bucket_t* path) { return file_ostream(fopen(path_text(path), "wb")); }

ostream_t* fs_open_write_descriptor(int fd) {
  // "wb" in fdopen truncates nothing.
  FILE* file = fdopen(fd, "wb");
  // The descriptor is owned from here on: it is closed even when fdopen fails.
  if (file == nullptr) close(fd);
  return file_ostream(file);
}

uint64_t fs_file_read_len(istream_t* stream, void* buffer, uint64_t length) {
  // A short count means end of file or an error; the two are not told apart here.
  return fread(buffer, 1, length, reinterpret_cast<file_istream_t*>(stream)->file);
}

int fs_file_seek_pos(istream_t* stream, int origin, int64_t offset) {
  // An unknown origin is returned as is, which is nonzero since SEEK_SET is 0.
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return origin;
  FILE* file = reinterpret_cast<file_istream_t*>(stream)->file;
  return fseeko(file, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

uint64_t fs_file_write_len(ostream_t* stream, const void* data, uint64_t length) {
  return fwrite(data, 1, length, reinterpret_cast<file_ostream_t*>(stream)->file);
}

int fs_file_finalize(istream_t* stream) {
  file_istream_t* file_stream = reinterpret_cast<file_istream_t*>(stream);
  // A second finalize returns 0; the stream record itself is not freed here.
  if (file_stream->file == nullptr) return 0;
  int result = fclose(file_stream->file) == 0 ? 0 : -1;
  file_stream->file = nullptr;
  return result;
}

int fs_file_finalize(ostream_t* stream) {
  file_ostream_t* file_stream = reinterpret_cast<file_ostream_t*>(stream);
  if (file_stream->file == nullptr) return 0;
  // The error flag remembers a write that failed earlier even when the close succeeds.
  int result = ferror(file_stream->file) ? -1 : 0;
  if (fclose(file_stream->file) != 0) result = -1;
  file_stream->file = nullptr;
  return result;
}

int fs_dir_open(bucket_t* path, fs_iter_t* iterator) {
  // Only the bucket pointer is kept, so path must outlive the iteration and stay unchanged.
  iterator->path = path;
  iterator->entry = nullptr;
  iterator->dir = opendir(path_text(path));
  return iterator->dir == nullptr ? -1 : 0;
}

int fs_dir_read(fs_iter_t* iterator) {
  iterator->entry = nullptr;
  if (iterator->dir == nullptr) return 0;
  while (struct dirent* entry = readdir(iterator->dir)) {
    // Every name starting with '.' is skipped, hidden entries included, not only "." and "..".
    if (entry->d_name[0] == '.') continue;
    iterator->entry = entry;
    return 1;
  }
  // Once closed, dir stays null and later reads return 0 at once.
  closedir(iterator->dir);
  iterator->dir = nullptr;
  return 0;
}

const char* fs_iter_name(fs_iter_t* iterator) {
  // The name stays valid only until the next fs_dir_read.
  return iterator->entry == nullptr ? nullptr : iterator->entry->d_name;
}

int fs_iter_path(bucket_t* out, fs_iter_t* iterator) {
  bucket_nil(out);
  // Without a current entry out is left empty and -1 is returned.
  if (iterator->entry == nullptr) return -1;
  fs_copy(out, iterator->path);
  fs_join(out, iterator->entry->d_name);
  return 0;
}
