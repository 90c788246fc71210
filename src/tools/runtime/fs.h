// The tools' file-system functions over paths held in buckets, and the file streams.
//
// Results are 0 on success and -1 on failure unless stated; errno is left as the system set it
// and nothing is printed. Path arguments must not be null. A function that fills an "out" bucket
// owns nothing of it afterwards: the caller releases it with bucket_release.
#pragma once

#include <dirent.h>
#include <stdint.h>

#include "runtime/bucket.h"
#include "runtime/stream.h"

// Directory iterator, a caller's record. It owns the directory handle from fs_dir_open until
// fs_dir_read returns 0; an iteration given up earlier leaves the handle open.
struct fs_iter_t {
  bucket_t* path;       // the directory's path, borrowed from fs_dir_open's caller
  DIR* dir;             // open handle, or null once the end was reached
  struct dirent* entry; // current entry, or null
};

// out becomes a new bucket holding text (empty for a null text). out's members are overwritten,
// not released: give an empty bucket.
int fs_init(bucket_t* out, const char* text);
// out becomes a new bucket with path's text; as fs_init, out should be empty.
// REQUIRES: out != path.
int fs_copy(bucket_t* out, bucket_t* path);

// Appends name: a null or empty name changes nothing; a name that begins with '/' or '\' replaces
// the whole path; otherwise a '/' goes between unless the path is empty or already ends in one.
// Nothing is normalised: "." and ".." stay. Callers joining names from outside input must reject
// absolute names and ".." components themselves.
// REQUIRES: name does not point into path's storage.
int fs_join(bucket_t* path, const char* name);
// fs_join with each name in turn up to the terminating (char*)nullptr.
int fs_joinv(bucket_t* path, const char* name, ...) __attribute__((sentinel));
// fs_join with name, then the extension appended as it is (also for a null or empty name).
int fs_join_ext(bucket_t* path, const char* name, const char* extension);

// Replaces the path by its absolute form with every link resolved; -1 leaves it unchanged.
int fs_realpath(bucket_t* path);
// out (released first) gets the part before the last '/': "." without a '/', "/" when the only
// '/' is the first byte. out may be path itself.
int fs_dirname(bucket_t* path, bucket_t* out);
// out (released first) gets the part after the last '/'; empty without a '/'. out may be path.
int fs_basename(bucket_t* path, bucket_t* out);

// stat follows symbolic links, so these describe a link's target.
// 1 when the path exists, else 0.
int fs_exists(bucket_t* path);
// 0 missing, 1 other (device, pipe ...), 2 regular file, 3 directory, 4 socket.
int fs_type(bucket_t* path);
// Size in bytes; 0 when the path cannot be examined.
uint64_t fs_size(bucket_t* path);
// Modification time in seconds since the epoch; -1 when the path cannot be examined.
int64_t fs_get_mtime(bucket_t* path);
// chmod's result.
int fs_set_mode(bucket_t* path, uint32_t mode);
// Sets access and modification time; utime's result.
int fs_set_mtime(bucket_t* path, int64_t seconds);

// mkdir with mode 0777 (less the umask); mkdir's result.
int fs_mkdir(bucket_t* path);
// 0 when the path exists, whatever its type. Otherwise creates each missing directory along the
// path with mode 0777, outermost first, and stops at the first failure.
int fs_mkdir_recursive(bucket_t* path);
// remove's result: a file or an empty directory.
int fs_remove(bucket_t* path);
// Removes the path and everything below it without following links or crossing file systems;
// stops at the first failure. -1 also for a missing path.
int fs_remove_recursive(bucket_t* path);
// rename's result.
int fs_rename(bucket_t* from, bucket_t* to);
// Creates the file or truncates it to 0 bytes.
int fs_touch(bucket_t* path);
// fs_mkdir_recursive of the directory part, then fs_touch; the first failure is returned.
int fs_touch_path(bucket_t* path);
// Copies the source file's bytes into the destination, created or truncated. A source that
// cannot be opened leaves the destination untouched.
int fs_fcopy(bucket_t* destination, bucket_t* source);

// A file input stream (mode "rb") that owns its FILE, or null. It can seek.
istream_t* fs_open_read(bucket_t* path);
// As fs_open_read, for a file to be read at chosen offsets: a FIFO, a socket or a directory is
// refused (null, errno ESPIPE or EISDIR) at once, without waiting for a FIFO's writer.
istream_t* fs_open_read_file(bucket_t* path);
// The descriptor under a file input stream from fs_open_read or fs_open_read_file, lent: it stays
// the stream's and closes with it. Reading through it with explicit offsets (pread) leaves the
// stream's position alone. -1 for a null stream.
int fs_file_descriptor(istream_t* stream);
// A file output stream (mode "wb": created or truncated) that owns its FILE, or null. Creates no
// directories. ostream_destroy closes the file and returns -1 when any write, the flush or the
// close failed: only then is the file known to be complete.
ostream_t* fs_open_write(bucket_t* path);
// As fs_open_write, over fd, a descriptor open for writing, which the stream takes over: it is
// closed with the stream, or at once when no stream could be made (null). Nothing is truncated.
ostream_t* fs_open_write_descriptor(int fd);

// The file streams' slots, callable directly only on a file stream.
uint64_t fs_file_read_len(istream_t* stream, void* buffer, uint64_t length);
// fseek with origin 0, 1 or 2 (0 or -1); any other origin fails with its own value as result.
int fs_file_seek_pos(istream_t* stream, int origin, int64_t offset);
uint64_t fs_file_write_len(ostream_t* stream, const void* data, uint64_t length);
// Closes the file; for an output stream, -1 when a write, the flush or the close failed.
int fs_file_finalize(istream_t* stream);
int fs_file_finalize(ostream_t* stream);

// Opens the directory and remembers path (borrowed until the iteration ends).
int fs_dir_open(bucket_t* path, fs_iter_t* iterator);
// 1 with the next entry whose name does not begin with '.'; 0 at the end, after closing the
// directory (and on every later call).
int fs_dir_read(fs_iter_t* iterator);
// The current entry's name, lent until the next fs_dir_read; null without a current entry.
const char* fs_iter_name(fs_iter_t* iterator);
// out becomes a new bucket: the directory's path joined with the entry's name. out should be
// empty, as for fs_init. -1 without a current entry.
int fs_iter_path(bucket_t* out, fs_iter_t* iterator);
