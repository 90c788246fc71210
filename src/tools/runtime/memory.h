// Allocation and size arithmetic of the tools. Public to every library of the tools (runtime,
// records, JSON), which all allocate this way.
//
// A failed allocation, or a size whose arithmetic does not fit in 64 bits, prints "Out of memory"
// through runtime_err and ends the program with status 1: every tool ends at its first failure
// anyway, and no caller could go on without the memory.
#pragma once

#include <stdint.h>

[[noreturn]] void tools_out_of_memory();
// A block of size bytes, owned by the caller, who releases it with free. Never null: a size of 0
// still gives a block.
void* tools_malloc(uint64_t size);
// As tools_malloc, with every byte zero.
void* tools_calloc(uint64_t size);
// As realloc: the block moves to the returned address, which the caller then owns.
void* tools_realloc(void* block, uint64_t size);
uint64_t tools_add_size(uint64_t a, uint64_t b);
uint64_t tools_mul_size(uint64_t a, uint64_t b);
