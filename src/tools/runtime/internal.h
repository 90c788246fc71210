// Private helpers of the tools' runtime library. Not for the programs.
#pragma once

#include <stdint.h>

// Allocation failures and size arithmetic that does not fit end the program: every tool ends at
// its first failure anyway, and no caller could go on without the memory.
[[noreturn]] void tools_out_of_memory();
void* tools_malloc(uint64_t size);
// As tools_malloc, with every byte zero.
void* tools_calloc(uint64_t size);
void* tools_realloc(void* block, uint64_t size);
uint64_t tools_add_size(uint64_t a, uint64_t b);
uint64_t tools_mul_size(uint64_t a, uint64_t b);

// A precondition that only a programming fault can break: prints where and aborts.
[[noreturn]] void tools_precondition_failed(const char* file, int line, const char* function,
                                            const char* expression);
#define TOOLS_REQUIRE(expression)                                                         \
  ((expression) ? static_cast<void>(0)                                                    \
                : tools_precondition_failed(__FILE__, __LINE__, __func__, #expression))
