// Always-on precondition checks.
//
// Preconditions that only a programming fault can break end the program in every build type:
// NDEBUG must not turn them into silent memory corruption. The report names the failed
// expression in the C library's assertion format.
#pragma once

namespace toolbox_detail {
[[noreturn]] void check_failed(const char* expression, const char* file, int line, const char* function);
}

#define TOOLBOX_CHECK(expression)                                                        \
  ((expression) ? static_cast<void>(0)                                                   \
                : ::toolbox_detail::check_failed(#expression, __FILE__, __LINE__,        \
                                                 __PRETTY_FUNCTION__))
