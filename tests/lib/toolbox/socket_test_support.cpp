/*
 * Test helpers that build a connected client and server socket through the socket API, plus
 * byte-level helpers for writing, reading, counting waiting bytes and big-endian encoding. A pair
 * listens on port 0 or on a path inside a temporary directory, connects to the address the
 * listener actually bound, accepts, then closes the listener. Both members start as closed
 * records, so a failed step leaves them in that state.
 */
#include "socket_test_support.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace socket_test {

std::string kind_name(Kind kind) { return kind == Kind::tcp ? "tcp" : "unix"; }

void PrintTo(Kind kind, std::ostream* out) { *out << kind_name(kind); }

socket_t closed_socket() {
  socket_t socket;
  memset(&socket, 0, sizeof socket);
  socket.fd = -1;
  socket.poll_index = UINT64_MAX;
  return socket;
}

Pair::Pair(Kind kind) : client(closed_socket()), server(closed_socket()) {
  socket_address_t address;
  socket_t listener = closed_socket();
  if (kind == Kind::tcp) {
    EXPECT_EQ(socket_address_tcp("127.0.0.1", "0", &address), 0);
  } else {
    // Kept as a member so the directory holding the socket path outlives the constructor.
    dir_ = std::make_unique<test_support::TempDir>();
    EXPECT_EQ(socket_address_unix(dir_->file("s").c_str(), &address), 0);
  }
  if (socket_open(&address, 1, 1, &listener) != 0) {
    ADD_FAILURE() << "listen: " << socket_strerror(nullptr);
    return;
  }
  // With port 0 the kernel picks the port, so connecting needs the bound address rather than the
  // requested one.
  socket_address_t bound = local_address(listener.fd);
  if (socket_open(&bound, 0, 1, &client) != 0) {
    ADD_FAILURE() << "connect: " << socket_strerror(nullptr);
  } else if (socket_accept(&listener, 1, &server) != 0) {
    ADD_FAILURE() << "accept: " << socket_strerror(&listener);
  }
  socket_close(&listener);
}

Pair::~Pair() {
  socket_close(&client);
  socket_close(&server);
}

socket_address_t local_address(int fd) {
  socket_address_t address;
  memset(&address, 0, sizeof address);
  socklen_t size = sizeof address.address;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(address.address), &size), 0);
  address.length = size;
  return address;
}

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // ASSERT returns from write_all only; the caller keeps running after a failure.
    ASSERT_GT(n, 0) << strerror(errno);
    done += static_cast<size_t>(n);
  }
}

std::string read_exactly(int fd, size_t count) {
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    ssize_t n = recv(fd, bytes.data() + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed, so the result comes back shorter than count.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

size_t pending(int fd) {
  int count = 0;
  EXPECT_EQ(ioctl(fd, FIONREAD, &count), 0);
  return static_cast<size_t>(count);
}

// Most significant byte first: 0x01020304 becomes bytes 01 02 03 04.
std::string be32(uint32_t value) {
  std::string bytes(4, '\0');
  bytes[0] = static_cast<char>(value >> 24);
  bytes[1] = static_cast<char>(value >> 16);
  bytes[2] = static_cast<char>(value >> 8);
  bytes[3] = static_cast<char>(value);
  return bytes;
}

}  // namespace socket_test
