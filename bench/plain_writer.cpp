// Baselines for the upload benchmark: send a saved request frame and then a file's bytes to the
// sink with plain POSIX calls, and wait for the reply. By default the file is streamed in 1 MiB
// blocks; with --whole it is first read into one block of its size, as korrin must hold it.
// --resident reads it into a block whose memory is faulted in before the clock starts, and prints
// "read S send S": what reading and sending cost a sender that holds the file, with no faults.
//
//   plain_writer PORT REQUEST_FILE IMAGE_FILE [--whole | --resident]
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

double seconds_now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads the whole file into one malloc'd block of its length (not zero-filled first, as korrin's
// is not, unless resident). The block is left to the end of the process. *read_seconds: the time
// of the reads alone.
bool read_whole(int fd, char** data, size_t* size, bool resident, double* read_seconds) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  *size = static_cast<size_t>(info.st_size);
  *data = static_cast<char*>(malloc(*size > 0 ? *size : 1));
  if (*data == nullptr) return false;
  if (resident) memset(*data, 1, *size);
  const double started = seconds_now();
  size_t done = 0;
  while (done < *size) {
    ssize_t got = read(fd, *data + done, *size - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  *read_seconds = seconds_now() - started;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool resident = argc == 5 && strcmp(argv[4], "--resident") == 0;
  const bool whole = resident || (argc == 5 && strcmp(argv[4], "--whole") == 0);
  if (argc != 4 && !whole) {
    fprintf(stderr, "usage: %s PORT REQUEST_FILE IMAGE_FILE [--whole | --resident]\n", argv[0]);
    return 2;
  }
  std::vector<char> request;
  if (!read_file(argv[2], &request)) return 1;
  int image = open(argv[3], O_RDONLY);
  if (image < 0) return 1;

  int fd = connect_loopback(argv[1]);
  if (fd < 0) return 1;
  // Never freed, as freeing would be timed too; static, so that LeakSanitizer sees it held.
  static char* held = nullptr;
  size_t held_size = 0;
  double read_seconds = 0;
  if (whole && !read_whole(image, &held, &held_size, resident, &read_seconds)) return 1;
  const double sending = seconds_now();

  const uint32_t length = static_cast<uint32_t>(request.size());
  const char header[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
  if (!send_all(fd, header, 4) || !send_all(fd, request.data(), request.size())) return 1;
  if (whole) {
    if (!send_all(fd, held, held_size)) return 1;
  } else {
    std::vector<char> block(1 << 20);
    ssize_t got;
    while ((got = read(image, block.data(), block.size())) > 0) {
      if (!send_all(fd, block.data(), static_cast<size_t>(got))) return 1;
    }
  }
  char reply[4096];
  if (recv(fd, reply, sizeof(reply), 0) <= 0) return 1;
  if (resident) printf("read %.6f send %.6f\n", read_seconds, seconds_now() - sending);
  close(fd);
  close(image);
  return 0;
}
