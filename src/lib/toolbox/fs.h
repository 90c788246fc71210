// File-system paths and the file operations on them; directory iteration.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "toolbox/check.h"

namespace fs {

// A path text with the file-system operations on it. The text is kept exactly as built: no
// normalisation, duplicate or trailing separators included.
//
// Failures are thrown as Error of kind 10 (io_failure) whose text names the path; the system text
// in them is strerror(errno) of the failing call. The path is unchanged after a failure.
class path_t {
 public:
  // REQUIRES: text is not null.
  explicit path_t(const char* text) {
    TOOLBOX_CHECK(text != nullptr);
    text_ = text;
  }
  path_t(const path_t& other) : text_(other.text_) {}
  path_t(path_t&& other) noexcept : text_(std::move(other.text_)) {}
  path_t& operator=(const path_t& other) {
    text_ = other.text_;
    return *this;
  }
  path_t& operator=(path_t&& other) noexcept {
    text_ = std::move(other.text_);
    return *this;
  }
  ~path_t() = default;

  // Lent; valid until the path changes or is destroyed.
  const char* cstring() const { return text_.c_str(); }

  // Appends a component: a null or empty name changes nothing; an absolute name, or any name on
  // an empty path, replaces the text; otherwise '/' (unless the text ends with one) and the name
  // are appended. name may point into this path's own text. Returns *this.
  path_t& join(const char* name);
  // join(name), then the extension text as it is (no separator or dot added). Returns *this.
  path_t& join_ext(const char* name, const char* extension);

  // The text before the last '/'; "/" when that is the first character; "." without any '/'.
  path_t dir_name() const;
  // The text after the last '/' (empty for a trailing '/'); the whole text when it has no '/'.
  path_t base_name() const;

  // Replaces the text by the absolute path without links, "." or "..". Returns *this.
  // Throws "Unable to get realpath to '<path>': <system text>".
  path_t& real_path();

  // True when the text is exactly "/". Throws "empty string is not a path" on an empty text.
  bool is_root() const;

  // stat (or lstat when no_follow is set) succeeds. Never throws.
  bool exists() const { return exists(false); }
  bool exists(bool no_follow) const;
  // stat succeeds and names a directory / a regular file. Never throw.
  bool is_directory() const;
  bool is_regular_file() const;

  // Never null: each returns an open FILE owned by the caller, or throws.
  // open_read throws "Unable to open '<path>' for reading: it is a directory" for a directory,
  // and "... for reading: <system text>" when the open fails.
  FILE* open_read() const;
  // Mode "wb" (creates or truncates) / "ab" (creates, appends). With make_parents set, missing
  // parent directories are created first (create_directory errors pass through). Throws
  // "Unable to open '<path>' for writing: <system text>" / "... for appending: ...".
  FILE* open_write(bool make_parents) const;
  FILE* open_append(bool make_parents) const;

  // Not recursive: mkdir with mode 0777 (umask applies); anything already at the path counts as
  // done. Recursive: creates every missing ancestor, nearest to the existing one first, then the
  // path; throws "Unable to create directory '<path>': already exists but is not a directory",
  // "...: component '<ancestor>' of path is not a directory", "...: <system text>", or
  // "empty string is not a path".
  void create_directory(bool recursive) const;
  // The same, returning *this for chaining.
  path_t& create_directory(bool recursive);

  // Opens the path read-write, creating it (mode 0666 before the umask), and closes it again.
  // Contents and times of an existing file stay. True when the open succeeded.
  bool touch() const;
  // Creates a symbolic link at this path whose content is target. True on success.
  bool symlink(const char* target);
  // Removes the file, link or empty directory at the path. True on success.
  bool remove();
  // Removes the path and everything below it, depth first, without following links or crossing
  // into other mounted file systems; stops at the first entry that cannot be removed (what was
  // removed before stays removed). True when the path is gone.
  bool remove_directory();
  // chmod; 0, or -1 with errno set.
  int set_mode(int mode);
  // utime with both times in seconds since the Unix epoch; 0, or -1 with errno set.
  int set_utime(int64_t access_time, int64_t modification_time);
  // Modification time in seconds since the Unix epoch; 0 when stat fails.
  int64_t get_mtime() const;

 private:
  std::string text_;
};

struct _impl_t;

// Walks the entries of one directory in the order the system delivers them (not sorted),
// never yielding "." or "..". A directory that cannot be opened simply has no entries.
class iterator_t {
 public:
  // Without include_hidden, every name that begins with '.' is skipped.
  iterator_t(path_t directory, bool include_hidden);
  ~iterator_t();
  iterator_t(const iterator_t&) = delete;
  iterator_t& operator=(const iterator_t&) = delete;

  bool has_item() const;
  // Lent; valid until move_next or destruction. Throws "Directory iterator is past end"
  // (kind 10) without a current entry.
  const char* get_name() const;
  // The directory path joined with the current name. Throws as get_name.
  path_t get_path() const;
  void move_next();

 private:
  _impl_t* impl_;
};

}  // namespace fs
