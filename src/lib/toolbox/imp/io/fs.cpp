/*
 * Implements fs::path_t and fs::iterator_t on POSIX calls: stat and lstat for queries, fopen for
 * streams, mkdir for directories, nftw for removing trees and opendir/readdir for listing.
 * Throwing failures go through fail, which wraps the text in an io_failure Error; fail_with_errno
 * appends strerror of an errno saved right after the failing call. Path text is a std::string kept
 * as built, so join, dir_name and base_name work on text alone and never touch the disk. The
 * iterator keeps its directory handle and current entry in a heap _impl_t, and find advances that
 * entry past the names it skips.
 */
#include "toolbox/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/basic_types.h"

namespace fs {

namespace {

[[noreturn]] void fail(const std::string& text) { throw Error(Error::io_failure, text.c_str()); }

// Callers take errno right after the failing call: building the text may allocate and so
// disturb it.
[[noreturn]] void fail_with_errno(int error_number, const std::string& text) {
  fail(text + strerror(error_number));
}

std::string quoted(const char* prefix, const std::string& path) {
  return std::string(prefix) + "'" + path + "'";
}

void make_one_directory(const std::string& path) {
  // EEXIST counts as success whatever is at the path, a regular file included; the recursive form
  // checks the kind itself.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return;
  int error_number = errno;
  fail_with_errno(error_number, quoted("Unable to create directory ", path) + ": ");
}

FILE* open_file(const path_t& path, bool make_parents, const char* mode, const char* purpose) {
  // Parents come first because fopen creates only the last component. For "out/log.txt" the parent
  // is "out"; for a bare "log.txt" it is ".", which already exists and is left alone.
  if (make_parents) path.dir_name().create_directory(true);
  FILE* file = fopen(path.cstring(), mode);
  if (file == nullptr) {
    int error_number = errno;
    fail_with_errno(error_number,
                    quoted("Unable to open ", path.cstring()) + " for " + purpose + ": ");
  }
  return file;
}

// nftw stops at a nonzero return and passes it on, so the first entry that cannot be removed makes
// remove_directory return false.
int remove_visited(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 ? 0 : 1;
}

}  // namespace

path_t& path_t::join(const char* name) {
  if (name == nullptr || name[0] == 0) return *this;
  // A copy first: name may point into text_, which the separator can move or overwrite.
  const std::string component(name);
  // Examples: "a" + "b" is "a/b", "a/" + "b" is "a/b", "a" + "/b" is "/b", and "" + "b" is "b".
  if (component[0] != '/' && !text_.empty()) {
    if (text_.back() != '/') text_ += '/';
    text_ += component;
  } else {
    text_ = component;
  }
  return *this;
}

path_t& path_t::join_ext(const char* name, const char* extension) {
  // Copied first: join may move the text that extension points into.
  const std::string suffix(extension != nullptr ? extension : "");
  join(name);
  text_ += suffix;
  return *this;
}

path_t path_t::dir_name() const {
  // Examples: "a/b/c" gives "a/b", "/a" gives "/", "a" gives ".", and "a/" gives "a".
  size_t slash = text_.rfind('/');
  if (slash == std::string::npos) return path_t(".");
  if (slash == 0) return path_t("/");
  return path_t(text_.substr(0, slash).c_str());
}

path_t path_t::base_name() const {
  size_t slash = text_.rfind('/');
  // Examples: "a/b" gives "b" and "a/" gives an empty path.
  if (slash == std::string::npos) return *this;
  return path_t(text_.c_str() + slash + 1);
}

path_t& path_t::real_path() {
  // glibc may return up to PATH_MAX bytes, so let it allocate the result.
  char* resolved = ::realpath(text_.c_str(), nullptr);
  if (resolved == nullptr) {
    int error_number = errno;
    fail_with_errno(error_number, quoted("Unable to get realpath to ", text_) + ": ");
  }
  text_ = resolved;
  free(resolved);
  return *this;
}

bool path_t::is_root() const {
  if (text_.empty()) fail("empty string is not a path");
  return text_ == "/";
}

bool path_t::exists(bool no_follow) const {
  struct stat info;
  return (no_follow ? lstat(text_.c_str(), &info) : stat(text_.c_str(), &info)) == 0;
}

bool path_t::is_directory() const {
  struct stat info;
  return stat(text_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_t::is_regular_file() const {
  struct stat info;
  return stat(text_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FILE* path_t::open_read() const {
  // Tested with stat before fopen so that a directory gets a message of its own.
  if (is_directory()) fail(quoted("Unable to open ", text_) + " for reading: it is a directory");
  return open_file(*this, false, "rb", "reading");
}

FILE* path_t::open_write(bool make_parents) const {
  return open_file(*this, make_parents, "wb", "writing");
}

FILE* path_t::open_append(bool make_parents) const {
  return open_file(*this, make_parents, "ab", "appending");
}

void path_t::create_directory(bool recursive) const {
  if (!recursive) {
    make_one_directory(text_);
    return;
  }
  if (exists()) {
    if (is_directory()) return;
    fail(quoted("Unable to create directory ", text_) + ": already exists but is not a directory");
  }
  // Climb by prefixes in a loop, keeping only their lengths: a path of thousands of components
  // costs neither stack nor a copy per component.
  std::vector<size_t> missing{text_.size()};
  path_t current(*this);
  // An empty path fails the exists test above and then makes is_root throw.
  while (!current.is_root()) {
    path_t parent = current.dir_name();
    if (parent.text_ == current.text_) return;  // no parent left to climb to
    if (parent.exists()) {
      if (!parent.is_directory()) {
        fail(quoted("Unable to create directory ", text_) + ": component '" + parent.text_ +
             "' of path is not a directory");
      }
      for (auto length = missing.rbegin(); length != missing.rend(); ++length) {
        make_one_directory(text_.substr(0, *length));
      }
      return;
    }
    // Every other missing parent is a prefix of the path, so its length names it.
    if (parent.text_ == ".") return;
    missing.push_back(parent.text_.size());
    current = std::move(parent);
  }
}

path_t& path_t::create_directory(bool recursive) {
  // The cast selects the const overload, which does the work, instead of calling this one again.
  static_cast<const path_t*>(this)->create_directory(recursive);
  return *this;
}

bool path_t::touch() const {
  // Without O_TRUNC an existing file keeps its contents; mode 0666 matters only when the file is
  // created.
  int descriptor = open(text_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  close(descriptor);
  return true;
}

bool path_t::symlink(const char* target) { return ::symlink(target, text_.c_str()) == 0; }

bool path_t::remove() { return ::remove(text_.c_str()) == 0; }

bool path_t::remove_directory() {
  // FTW_DEPTH visits a directory's entries before the directory itself, so it is empty when
  // removed. FTW_PHYS hands over links themselves, so the link goes rather than its target.
  // FTW_MOUNT keeps the walk on one file system, and nftw holds at most 32 directories open at
  // once.
  return nftw(text_.c_str(), remove_visited, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}

int path_t::set_mode(int mode) { return chmod(text_.c_str(), static_cast<mode_t>(mode)); }

int path_t::set_utime(int64_t access_time, int64_t modification_time) {
  struct utimbuf times;
  times.actime = static_cast<time_t>(access_time);
  times.modtime = static_cast<time_t>(modification_time);
  return utime(text_.c_str(), &times);
}

int64_t path_t::get_mtime() const {
  struct stat info;
  // A failed stat and a file modified exactly at the epoch both give 0.
  if (stat(text_.c_str(), &info) != 0) return 0;
  return static_cast<int64_t>(info.st_mtime);
}

// dir is null when opendir failed; current points to readdir's entry, which the next readdir on
// dir or closedir replaces.
struct _impl_t {
  path_t path;
  bool skip_hidden;
  DIR* dir;
  dirent* current;
};

namespace {

// With skip_hidden the first-character test drops "." and ".." along with every other dot-name;
// otherwise only those two names are dropped. A null dir yields nothing, so a directory that could
// not be opened reads as empty.
dirent* find(DIR* dir, bool skip_hidden) {
  if (dir == nullptr) return nullptr;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (skip_hidden) {
      if (name[0] != '.') return entry;
    } else if (!equal(name, ".") && !equal(name, "..")) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

iterator_t::iterator_t(path_t directory, bool include_hidden)
    : impl_(new _impl_t{std::move(directory), !include_hidden, nullptr, nullptr}) {
  impl_->dir = opendir(impl_->path.cstring());
  impl_->current = find(impl_->dir, impl_->skip_hidden);
}

iterator_t::~iterator_t() {
  if (impl_->dir != nullptr) closedir(impl_->dir);
  delete impl_;
}

bool iterator_t::has_item() const { return impl_->current != nullptr; }

const char* iterator_t::get_name() const {
  if (impl_->current == nullptr) fail("Directory iterator is past end");
  return impl_->current->d_name;
}

path_t iterator_t::get_path() const {
  // Joins onto a copy, so the iterator's own directory path stays as given: "dir" and "x" give
  // "dir/x".
  path_t result(impl_->path);
  result.join(get_name());
  return result;
}

void iterator_t::move_next() { impl_->current = find(impl_->dir, impl_->skip_hidden); }

}  // namespace fs
