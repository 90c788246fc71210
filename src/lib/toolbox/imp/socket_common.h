// Pieces that the socket API and the asynchronous socket layer both need: the connect that
// survives a caught signal, the big-endian length in front of frames and chunks and the end marks
// of the two stream encodings. Internal to the toolbox.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "toolbox/retry_eintr.h"
#include "toolbox/socket_wire.h"

namespace toolbox_imp {

// A connect that blocks until the connection stands or fails, also across signals. 0, or -1
// with errno set.
inline int connect_blocking(int fd, const struct sockaddr* address, socklen_t length) {
  if (connect(fd, address, length) == 0) return 0;
  if (errno != EINTR) return -1;
  // An interrupted connect goes on in the background; calling it again would fail with
  // EALREADY, so wait for its outcome instead.
  struct pollfd entry = {fd, POLLOUT, 0};
  if (retry_eintr([&] { return ::poll(&entry, 1, -1); }) == -1) return -1;
  int failure = 0;
  socklen_t size = sizeof failure;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) == -1) return -1;
  if (failure != 0) {
    errno = failure;
    return -1;
  }
  return 0;
}

inline void put_be32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

inline uint32_t get_be32(const uint8_t* in) {
  return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
         (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

// Ends a chunked stream: a chunk header announcing 0 bytes.
inline constexpr uint8_t kChunkEndMark[SOCKET_FRAME_HEADER_LENGTH] = {0, 0, 0, 0};
// Ends a zero-terminated message.
inline constexpr uint8_t kZeroTerminatedEndMark[1] = {0};

}  // namespace toolbox_imp
