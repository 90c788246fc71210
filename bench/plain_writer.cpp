// Baseline for the upload benchmark: sends a saved request frame and then a file's bytes to the
// sink with plain POSIX calls, streaming the file, and waits for the reply.
//
//   plain_writer PORT REQUEST_FILE IMAGE_FILE
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "plain_connect.h"

namespace {

bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool read_file(const char* path, std::vector<char>* out) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof(block), file)) > 0) out->insert(out->end(), block, block + got);
  fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s PORT REQUEST_FILE IMAGE_FILE\n", argv[0]);
    return 2;
  }
  std::vector<char> request;
  if (!read_file(argv[2], &request)) return 1;
  int image = open(argv[3], O_RDONLY);
  if (image < 0) return 1;

  int fd = connect_loopback(argv[1]);
  if (fd < 0) return 1;

  const uint32_t length = static_cast<uint32_t>(request.size());
  const char header[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
  if (!send_all(fd, header, 4) || !send_all(fd, request.data(), request.size())) return 1;
  std::vector<char> block(1 << 20);
  ssize_t got;
  while ((got = read(image, block.data(), block.size())) > 0) {
    if (!send_all(fd, block.data(), static_cast<size_t>(got))) return 1;
  }
  char reply[4096];
  if (recv(fd, reply, sizeof(reply), 0) <= 0) return 1;
  close(fd);
  close(image);
  return 0;
}
