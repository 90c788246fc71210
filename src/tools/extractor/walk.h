// walk: opens each extracted file below the output directory, holding the directories on the way,
// never through a link.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "runtime/bucket.h"
#include "runtime/dymarray.h"

// Called when an open fails for want of descriptors, after the walk closed the directories it can
// spare, to close some of the caller's own. Returns whether it closed any; the open is then tried
// once more.
typedef bool (*walk_release_t)();

// One extraction's walk, a caller's record; its members are the walk's own. Files come in path
// order, so most share their directory, or most of it, with the file before: the directories from
// the output one down to the last file's are held open from one file to the next. Deeper than 64
// levels a directory is held only while it is the deepest, and when descriptors run short all but
// the output directory and the deepest are closed; each is entered again when a file needs it.
struct walk_t {
  const char* output;      // the output directory as given, borrowed; it may be a link
  dev_t image_device;      // the image's identity: no file of the walk may be the image
  ino_t image_inode;
  walk_release_t release;  // asked for descriptors, see walk_release_t
  bucket_t components;     // the names of the held levels below output, joined by '/'
  dymarray_t levels;       // the directories on the way: [0] output itself, then one per component;
                           // empty before the first file
};

// The message of an output that cannot be opened for writing, or that is the image: every file
// of the walk, the version file, and standard output when it is the image.
extern const char unable_to_write[];

// Whether info, a file's stat, is of the image, whose device and inode are given.
bool walk_is_image(const struct stat* info, dev_t image_device, ino_t image_inode);

// Whether name, joined to the output directory, names something strictly below it: no leading
// separator, no ".." component, and at least one component that is neither empty nor ".".
bool walk_is_safe_name(const char* name);

// Readies fd, just opened for writing without O_TRUNC, to be written from its start: refuses the
// image (its device and inode) and, when regular_only, anything but a regular file, then empties
// a regular file. The check is of the open descriptor: a check of the path before the open would
// leave a moment in which a link to the image could take the path's place and be truncated.
// Returns whether fd may be written; the caller closes a refused fd.
bool walk_ready_output(int fd, dev_t image_device, ino_t image_inode, bool regular_only);

// Readies a walk into output. Nothing is opened or created before the first file. output must
// outlive the walk; image is the archive's fstat, of which the device and inode are kept.
// REQUIRES: release is not null.
void walk_start(walk_t* walk, const char* output, const struct stat* image, walk_release_t release);

// Opens the file name below the output directory for writing, created (mode 0666 less the umask)
// or emptied, and returns its descriptor, the caller's to close; the directories on the way stay
// open in the walk (O_PATH, close-on-exec). At the first file the output directory is created with
// its parents when missing, and followed when it is a link (the user named it). Below it each
// missing directory is created (0777 less the umask), and no directory on the way nor the file is
// opened through a link, so nothing that already exists there can lead a file outside it.
// Any order of names is right; path order is the fast one.
// A failure prints "Unable to open '<output>/<name>' for writing" through runtime_exit_failure and
// ends the process with status 1, before the file is emptied: a name that ends in "/" or "." (a
// directory), a link or anything but a directory on the way, a link or anything but a regular
// file at the file's place, the image itself, or an open or a creation the system refuses.
// REQUIRES: walk_start was called; walk_is_safe_name(name).
int walk_open_file(walk_t* walk, const char* name);

// Closes every directory that the walk holds and frees its memory.
void walk_finish(walk_t* walk);
