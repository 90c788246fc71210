#include "korrin/download.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "korrin/input.h"
#include "korrin/options.h"
#include "toolbox/basic_types.h"
#include "toolbox/outstream_imp.h"
#include "toolbox/owned_fd.h"
#include "toolbox/runtime.h"

namespace korrin {

namespace {

// Where an object may go: the open directory that holds it and its last name component, or the
// reason why it is not written.
struct target_t {
  OwnedFd directory;
  std::string leaf;
  bool exists = false;
  std::string refusal;  // empty when the object may be written
};

bool refuse(target_t* target, const std::string& reason) {
  target->refusal = reason;
  return false;
}

// The file system's own refusal: the system's text for the error number.
bool refuse_errno(target_t* target, int error_number) { return refuse(target, strerror(error_number)); }

// Checks the name as text: nothing is looked up or created for a name refused here.
bool check_name(const char* name, target_t* target) {
  if (*name == '\0') return refuse(target, "empty name");
  if (*name == '/') return refuse(target, "absolute name");
  for (const char* component = name; component != nullptr;) {
    const char* slash = strchr(component, '/');
    size_t length = slash != nullptr ? static_cast<size_t>(slash - component) : strlen(component);
    if (length == 2 && component[0] == '.' && component[1] == '.') return refuse(target, "'..' component");
    component = slash != nullptr ? slash + 1 : nullptr;
  }
  const char* last_slash = strrchr(name, '/');
  target->leaf = last_slash != nullptr ? last_slash + 1 : name;
  if (target->leaf.empty() || target->leaf == ".") return refuse(target, "names a directory");
  return true;
}

// Walks the name's directories from the working directory without following links, creating
// the missing ones, and looks at the last component without following it either.
bool find_target(const char* name, target_t* target) {
  if (!check_name(name, target)) return false;
  target->directory.reset(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target->directory.get() < 0) return refuse_errno(target, errno);

  const char* leaf_start = name + strlen(name) - target->leaf.size();
  for (const char* component = name; component < leaf_start;) {
    const char* slash = strchr(component, '/');
    std::string part(component, slash);
    std::string prefix(name, slash);
    component = slash + 1;
    if (part.empty() || part == ".") continue;

    const int parent = target->directory.get();
    struct stat info;
    if (fstatat(parent, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) return refuse(target, "'" + prefix + "' is a symbolic link");
      if (!S_ISDIR(info.st_mode)) return refuse(target, "'" + prefix + "' is not a directory");
    } else if (errno != ENOENT) {
      return refuse_errno(target, errno);
    } else if (mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST) {
      return refuse_errno(target, errno);
    }
    // O_NOFOLLOW holds even if the entry was swapped for a link since it was looked at.
    int next = openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ELOOP || errno == ENOTDIR) {
        return refuse(target, "'" + prefix + "' is a symbolic link or not a directory");
      }
      return refuse_errno(target, errno);
    }
    target->directory.reset(next);
  }

  struct stat info;
  if (fstatat(target->directory.get(), target->leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return refuse(target, "it is a symbolic link");
    if (!S_ISREG(info.st_mode)) return refuse(target, "it is not a regular file");
    target->exists = true;
  } else if (errno != ENOENT) {
    return refuse_errno(target, errno);
  }
  return true;
}

// Opens the target's file, created or truncated, into *file. False with target->refusal set
// when what is there now is no regular file (it may have changed since it was looked at) or the
// file system refuses it.
bool open_target(target_t* target, FILE** file) {
  // O_NONBLOCK: opening a FIFO without a reader must not wait for one.
  OwnedFd fd(openat(target->directory.get(), target->leaf.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == ELOOP) return refuse(target, "it is a symbolic link");
    if (errno == ENXIO || errno == EISDIR) return refuse(target, "it is not a regular file");
    return refuse_errno(target, errno);
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return refuse_errno(target, errno);
  if (!S_ISREG(info.st_mode)) return refuse(target, "it is not a regular file");
  int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse_errno(target, errno);
  *file = fdopen(fd.get(), "wb");
  if (*file == nullptr) return refuse_errno(target, errno);
  fd.release();
  return true;
}

// Asks before an existing file is overwritten. Reads the answer to its line feed or to the end
// of input; yes only when its first character is y or Y.
bool confirm_overwrite() {
  printf("Object already exists, override? [y/N] ");
  fflush(stdout);
  char first = 0;
  bool have_first = false;
  char byte;
  while (read_input_byte(&byte)) {
    if (!have_first) {
      first = byte;
      have_first = true;
    }
    if (byte == '\n') break;
  }
  return have_first && (first | 0x20) == 'y';
}

// The session goes on for the other objects, but a script must see that files are missing.
void report_not_written(const char* name, const std::string& reason, ObjectWriteGuard* guard) {
  gv_status = 1;
  // The line names the object; SIGINT from here ends with the status just set.
  guard->lower();
  Runtime.error("Object '%s' not written: %s\n", printable(name).c_str(), printable(reason.c_str()).c_str());
}

void receive_object(socket_t* socket, const char* name, uint64_t size, ObjectWriteGuard* guard) {
  target_t target;
  bool writable = find_target(name, &target);
  if (writable && target.exists) {
    // The old file is intact while the question waits, and stays so when it is declined.
    guard->lower();
    if (!confirm_overwrite()) {
      object_discard(socket, size);
      return;
    }
    guard->reraise();
  }
  FILE* file = nullptr;
  if (!writable || !open_target(&target, &file)) {
    report_not_written(name, target.refusal, guard);
    object_discard(socket, size);
    return;
  }
  // A failed write (a full disk, a file-size limit) only shows in finalize; the bytes keep
  // being taken meanwhile, so the stream is in step when it does.
  OutstreamPathImpl out(fs::path_t(name), file);
  object_download(socket, size, out.stream());
  try {
    guard->close_whole([&out] { out.finalize(); });
  } catch (const Error&) {
    report_not_written(name, strerror(out.write_error), guard);
  }
}

}  // namespace

void download_instance(socket_t* socket, cache_t* cache, const char* system) {
  gen_command(socket, [system](command_msg::Write::Cstack_management_protocol_command command) {
    command.setto_instance_download__type().set_system_name(system);
  });
  bool downloading = true;
  const object_f on_object = [socket](object_msg::Read::Cobject object, ObjectWriteGuard* guard) {
    try {
      receive_object(socket, object.get_name(), object.get_size(), guard);
    } catch (...) {
      // Before the guard goes down: SIGINT while the error travels must not end the run with 0.
      gv_status = 1;
      throw;
    }
  };
  const end_f on_end = [&downloading] { downloading = false; };
  while (downloading) on_lvl2_message(socket, cache, on_object, on_end);
}

}  // namespace korrin
