// What tests ask of the system around them.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace test_support {

// The address of port on 127.0.0.1 (0: the system picks a port when it is bound).
struct sockaddr_in loopback_address(uint16_t port);

// A port on 127.0.0.1 on which nothing listens: the system picks it for a socket that is closed
// again without listening, so a connect to it is refused.
uint16_t closed_port();

// Descriptors open in this process (-1 when they cannot be listed); for comparing before and after.
int open_descriptors();

}  // namespace test_support
