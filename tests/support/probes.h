// What tests ask of the system around them.
#pragma once

#include <netinet/in.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

// The address of port on 127.0.0.1 (0: the system picks a port when it is bound).
struct sockaddr_in loopback_address(uint16_t port);

// A port on 127.0.0.1 on which nothing listens, so a connect to it is refused. The socket that
// holds it stays bound, never listening, while the object lives: a port that was merely closed
// again could be handed to a server of a test running beside this one.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }
  std::string text() const { return std::to_string(port_); }

 private:
  int fd_;
  uint16_t port_;
};

// Descriptors open in this process (-1 when they cannot be listed); for comparing before and after.
int open_descriptors();

// While it lives, the signal is caught by handler, installed without SA_RESTART, so that it
// interrupts a blocking call on the thread it reaches; the earlier action comes back after.
class CaughtSignal {
 public:
  CaughtSignal(int signal_number, void (*handler)(int));
  ~CaughtSignal();
  CaughtSignal(const CaughtSignal&) = delete;
  CaughtSignal& operator=(const CaughtSignal&) = delete;
  // False when the handler could not be installed.
  bool installed() const { return installed_; }

 private:
  int signal_number_;
  struct sigaction previous_;
  bool installed_;
};

// What a pipe cut to its smallest holds: one page, 4 KiB on the machines the tests run on.
inline constexpr size_t kPipePage = 4096;

// Leaves fd, the writing end of an empty pipe, as a parent may leave the pipe of a reader that has
// not read yet: non-blocking, cut to kPipePage bytes and holding that many bytes of filler, so that
// the next write there fails with EAGAIN until the reader takes some. Only fcntl and write, so safe
// in ProcessOptions::in_child. False when fd is no pipe or cannot be cut to one page.
bool fill_one_page_pipe(int fd, char filler);

}  // namespace test_support
