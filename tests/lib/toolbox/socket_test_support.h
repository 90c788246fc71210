// Connected socket pairs and byte-level peers for the socket API tests.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "support/subprocess.h"
#include "toolbox/socket.h"

namespace socket_test {

enum class Kind { tcp, unix_path };
std::string kind_name(Kind kind);
// gtest prints a Kind parameter by its name ("tcp", "unix") instead of its raw bytes.
void PrintTo(Kind kind, std::ostream* out);

// A socket record as no producer has filled it: closed, no poll slot, no streams.
socket_t closed_socket();

// Two connected stream sockets made through the API (listener, connect, accept); both are
// closed when the pair goes away.
class Pair {
 public:
  explicit Pair(Kind kind);
  ~Pair();
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  socket_t client;
  socket_t server;

 private:
  std::unique_ptr<test_support::TempDir> dir_;
};

// The address a socket is bound to, for servers on port 0.
socket_address_t local_address(int fd);

// Writes all of bytes on fd, or fails the test.
void write_all(int fd, const std::string& bytes);
// Reads exactly count bytes from fd (less only when the peer closes).
std::string read_exactly(int fd, size_t count);
// Bytes waiting to be read on fd.
size_t pending(int fd);

std::string be32(uint32_t value);

}  // namespace socket_test
