// Baseline for the log-stream benchmark: sends one request frame, then reads COUNT frames with
// plain POSIX calls (length, then payload) and discards them.
//
//   plain_reader PORT COUNT
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plain_connect.h"

namespace {

bool recv_all(int fd, unsigned char* buffer, size_t size) {
  while (size > 0) {
    ssize_t got = recv(fd, buffer, size, MSG_WAITALL);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PORT COUNT\n", argv[0]);
    return 2;
  }
  unsigned long count = strtoul(argv[2], nullptr, 10);
  int fd = connect_loopback(argv[1]);
  if (fd < 0) return 1;
  const unsigned char request[5] = {0, 0, 0, 1, 0};
  if (send(fd, request, sizeof(request), MSG_NOSIGNAL) != sizeof(request)) return 1;
  static unsigned char payload[65536];
  for (unsigned long i = 0; i < count; ++i) {
    unsigned char header[4];
    if (!recv_all(fd, header, 4)) return 1;
    uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) |
                      uint32_t{header[3]};
    if (length == 0 || length > sizeof(payload) || !recv_all(fd, payload, length)) return 1;
  }
  close(fd);
  return 0;
}
