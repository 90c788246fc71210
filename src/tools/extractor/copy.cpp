#include "extractor/copy.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/types.h>
#include <unistd.h>

#include "toolbox/retry_eintr.h"
#include "toolbox/write_waiting.h"

namespace {

// One copy buffer for the process, whatever the files' sizes. It carries the copies that the
// kernel cannot make on its own (standard output a terminal, a file opened for appending) and, by
// choice, a file or the rest of one under a page that copy_file_range does not take: that costs
// less through the buffer than through the pipe (see copy_file).
constexpr uint64_t copy_piece_size = 256 * 1024;
unsigned char copy_buffer[copy_piece_size];

// Read once at start: a function-local static would bring in the C++ runtime's guard functions,
// and with them libstdc++, which the program otherwise does without.
const uint64_t page_size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));

// Whether copy_file_range, and splice through the pipe, may be tried; each is given up for the
// run at its first refusal.
bool direct_copy = true;
bool spliced_copy = true;

// The pipe that splice moves a file's bytes through, made at the first such copy and kept for the
// next ones. It is empty between copies. {-1, -1} when none is held.
int splice_pipe[2] = {-1, -1};
uint64_t splice_pipe_size;

bool hold_splice_pipe() {
  if (splice_pipe[0] >= 0) return true;
  if (pipe2(splice_pipe, O_CLOEXEC) != 0) return false;
  // A larger pipe means fewer calls; the default size serves where the system refuses it.
  constexpr int wanted_size = 1024 * 1024;
  int size = fcntl(splice_pipe[1], F_SETPIPE_SZ, wanted_size);
  if (size < 0) size = fcntl(splice_pipe[1], F_GETPIPE_SZ);
  if (size <= 0) {
    copy_release_pipe();
    return false;
  }
  splice_pipe_size = static_cast<uint64_t>(size);
  return true;
}

// Writes all of data to out, waiting while a non-blocking out is full. 0, or -1 when the system
// took less.
int write_all(int out, const unsigned char* data, uint64_t size) {
  return write_waiting(out, data, size) == size ? 0 : -1;
}

// Hands the size bytes waiting in the pipe to out through the copy buffer, for an out that
// splice refuses. 0, or -1 when they could not all be written.
int drain_splice_pipe(int out, uint64_t size) {
  while (size > 0) {
    uint64_t piece = size < copy_piece_size ? size : copy_piece_size;
    ssize_t got = retry_eintr([&] { return read(splice_pipe[0], copy_buffer, piece); });
    if (got <= 0 || write_all(out, copy_buffer, static_cast<uint64_t>(got)) != 0) return -1;
    size -= static_cast<uint64_t>(got);
  }
  return 0;
}

// Whether a failed copy_file_range or splice only says that the kernel does not copy between
// these two (a terminal, an appending descriptor, another file system).
bool is_refusal(int error) {
  return error == EINVAL || error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Moves up to remaining bytes from the image at *position to out through the pipe; the bytes
// never enter this process. Bytes moved (*position advanced), 0 when splice is refused (the
// caller copies on), or -1 on failure.
int64_t splice_file(int image, loff_t* position, uint64_t remaining, int out) {
  uint64_t wanted = remaining < splice_pipe_size ? remaining : splice_pipe_size;
  // The pipe is empty and the request fits it, so this never waits.
  ssize_t moved = retry_eintr([&] { return splice(image, position, splice_pipe[1], nullptr, wanted, 0); });
  if (moved == 0) return -1;  // the image ends before the file does
  if (moved < 0) {
    if (!is_refusal(errno)) return -1;
    spliced_copy = false;
    return 0;
  }
  uint64_t waiting = static_cast<uint64_t>(moved);
  while (waiting > 0) {
    ssize_t sent = retry_eintr([&] { return splice(splice_pipe[0], nullptr, out, nullptr, waiting, 0); });
    if (sent > 0) {
      waiting -= static_cast<uint64_t>(sent);
    } else if (sent < 0 && is_refusal(errno)) {
      // The bytes are in the pipe already: they go out through the buffer, and so do the rest.
      spliced_copy = false;
      if (drain_splice_pipe(out, waiting) != 0) return -1;
      waiting = 0;
    } else if (sent < 0 && wait_writable_after_failure(out)) {
      // A non-blocking out that is full only asks for later.
    } else {
      return -1;
    }
  }
  return moved;
}

}  // namespace

// Closing the pipe also drops any bytes that a failed copy left in it.
bool copy_release_pipe() {
  if (splice_pipe[0] < 0) return false;
  close(splice_pipe[0]);
  close(splice_pipe[1]);
  splice_pipe[0] = splice_pipe[1] = -1;
  return true;
}

int copy_file(int image, uint64_t offset, uint64_t size, int out) {
  uint64_t remaining = size;
  // A file that would end beyond any offset cannot be read.
  if (offset + remaining > static_cast<uint64_t>(INT64_MAX)) return -1;
  loff_t position = static_cast<loff_t>(offset);
  // copy_file_range is about a third slower than the other ways when the two offsets sit at
  // different places within a page. An extracted file is written from offset 0, so only a file
  // that starts on a page in the image is left to it; splice through a pipe takes the others.
  bool direct = offset % page_size == 0;
  while (remaining > 0 && direct && direct_copy) {
    ssize_t copied = copy_file_range(image, &position, out, nullptr, remaining, 0);
    if (copied > 0) {
      remaining -= static_cast<uint64_t>(copied);
    } else if (copied == 0) {
      return -1;  // the image ends before the file does
    } else if (is_refusal(errno)) {
      direct_copy = false;  // the next ways carry on from where the kernel stopped
    } else if (errno != EINTR) {
      return -1;
    }
  }
  // Less than a page costs less through the buffer; so does a file when no descriptor is left
  // for the pipe.
  bool spliced = remaining >= page_size;
  while (remaining > 0 && spliced && spliced_copy && hold_splice_pipe()) {
    int64_t moved = splice_file(image, &position, remaining, out);
    if (moved < 0) {
      copy_release_pipe();
      return -1;
    }
    if (moved == 0) break;
    remaining -= static_cast<uint64_t>(moved);
  }
  while (remaining > 0) {
    uint64_t piece = remaining < copy_piece_size ? remaining : copy_piece_size;
    ssize_t got = retry_eintr([&] { return pread(image, copy_buffer, piece, position); });
    if (got <= 0 || write_all(out, copy_buffer, static_cast<uint64_t>(got)) != 0) return -1;
    position += got;
    remaining -= static_cast<uint64_t>(got);
  }
  return 0;
}
