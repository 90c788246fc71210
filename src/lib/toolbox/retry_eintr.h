// retry_eintr: the one place where the toolbox, the client and extractor run a system call again
// after a caught signal interrupted it. Header-only, so the image tools use it without linking
// the toolbox.
#pragma once

#include <cerrno>

// Calls call() until it returns anything but -1 with errno EINTR, and returns that result (errno
// as the last call left it). For calls that report failure as -1 and may simply be repeated:
// not for close, whose descriptor is gone either way, nor for waits that must return to their
// caller when a signal arrives.
template <typename Call>
auto retry_eintr(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}
