// Redirects one of the standard streams at the descriptor level while the object lives, so that
// a test sees exactly what was flushed.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <string>

namespace test_support {

class Capture {
 public:
  // Into a temporary file, read back by text().
  explicit Capture(FILE* stream) : file_(tmpfile()), stream_(stream), fd_(fileno(stream)) {
    if (file_ == nullptr) abort();
    target_ = fileno(file_);
    redirect();
  }
  // Onto an open descriptor such as /dev/full; takes ownership of it.
  Capture(FILE* stream, int target) : stream_(stream), fd_(fileno(stream)), target_(target) {
    redirect();
  }
  ~Capture() {
    restore();
    if (file_ != nullptr) fclose(file_);
    else close(target_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // What reached the descriptor, without flushing the stream first.
  std::string text() {
    restore();
    std::string result;
    if (file_ == nullptr) return result;
    rewind(file_);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file_)) > 0) result.append(chunk, n);
    return result;
  }

 private:
  void redirect() {
    fflush(stream_);
    saved_ = dup(fd_);
    dup2(target_, fd_);
  }
  void restore() {
    if (saved_ < 0) return;
    // Whatever a failed flush left behind must not reach the real stream.
    __fpurge(stream_);
    clearerr(stream_);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }

  FILE* file_ = nullptr;
  FILE* stream_;
  int fd_;
  int target_ = -1;
  int saved_ = -1;
};

inline int open_dev_full() { return open("/dev/full", O_WRONLY); }

}  // namespace test_support
