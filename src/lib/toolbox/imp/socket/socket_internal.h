// Pieces shared by the socket API and the socket streams.
#pragma once

#include <cstdint>

#include "toolbox/imp/socket_common.h"
#include "toolbox/socket.h"

namespace socket_imp {

using toolbox_imp::get_be32;
using toolbox_imp::put_be32;

// Puts the text of error_number into socket's error and returns -1.
int fail(socket_t* socket, int error_number);

// Receives exactly length bytes. A peer that closes first closes the socket and fails with
// ENOTCONN. *received (when not null) counts what did arrive, also on failure.
int socket__recv(socket_t* socket, void* buffer, uint64_t length, uint64_t* received);

// Sends all length bytes. *sent (when not null) counts what went out, also on failure.
int socket__send_all(socket_t* socket, const void* data, uint64_t length, uint64_t* sent);

}  // namespace socket_imp
