// OwnedFd: the one owner type of a raw descriptor in the toolbox and the client.
#pragma once

#include <unistd.h>

// Owns one descriptor and closes it on destruction, unless it was released first. Movable (the
// source is left owning nothing), not copyable. A negative value, such as the -1 of a failed
// open or socket call, stands for no descriptor; get() then returns it as it was given.
class OwnedFd {
 public:
  // Takes ownership of fd.
  explicit OwnedFd(int fd = -1) noexcept : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  // The descriptor, lent: it stays owned here and is valid until reset, release or destruction.
  int get() const noexcept { return fd_; }

  // Closes the descriptor owned so far, then takes ownership of fd.
  // REQUIRES: fd is not the descriptor owned already.
  void reset(int fd = -1) noexcept {
    // Not retried on EINTR: the descriptor is released either way.
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

  // Gives the descriptor up without closing it; the caller owns the result from then on.
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};
