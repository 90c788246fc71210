// Preconditions that only a programming fault can break. Public to every library of the tools,
// which state their REQUIRES this way.
#pragma once

// Prints where and what failed to standard error and aborts.
[[noreturn]] void tools_precondition_failed(const char* file, int line, const char* function,
                                            const char* expression);
#define TOOLS_REQUIRE(expression)                                                         \
  ((expression) ? static_cast<void>(0)                                                    \
                : tools_precondition_failed(__FILE__, __LINE__, __func__, #expression))
