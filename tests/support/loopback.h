// Loopback addresses for tests that need a peer that is not there.
#pragma once

#include <cstdint>

namespace test_support {

// A port on 127.0.0.1 on which nothing listens: the system picks it for a socket that is closed
// again without listening, so a connect to it is refused.
uint16_t closed_port();

}  // namespace test_support
