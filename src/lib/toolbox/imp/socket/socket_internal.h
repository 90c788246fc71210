// Pieces shared by the socket API and the socket streams.
#pragma once

#include <cerrno>
#include <cstdint>

#include "toolbox/socket.h"

namespace socket_imp {

// The one place where a system call that a caught signal interrupted is started again.
template <typename Call>
auto retry_eintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Puts the text of error_number into socket's error and returns -1.
int fail(socket_t* socket, int error_number);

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

// Receives exactly length bytes. A peer that closes first closes the socket and fails with
// ENOTCONN. *received (when not null) counts what did arrive, also on failure.
int socket__recv(socket_t* socket, void* buffer, uint64_t length, uint64_t* received);

// Sends all length bytes. *sent (when not null) counts what went out, also on failure.
int socket__send_all(socket_t* socket, const void* data, uint64_t length, uint64_t* sent);

}  // namespace socket_imp
