/*
 * Sends every allocation and size computation of the tools down one failure path: a null block
 * from malloc, calloc or realloc, or a 64-bit sum or product that overflows, calls
 * tools_out_of_memory, which reports and exits with status 1.
 */
#include "runtime/memory.h"

#include <stdlib.h>

#include "runtime/runtime.h"

void tools_out_of_memory() {
  runtime_err("Out of memory\n");
  exit(1);
}

void* tools_malloc(uint64_t size) {
  // malloc(0) may return null without failing.
  void* block = malloc(size == 0 ? 1 : size);
  if (block == nullptr) tools_out_of_memory();
  return block;
}

void* tools_calloc(uint64_t size) {
  void* block = calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) tools_out_of_memory();
  return block;
}

void* tools_realloc(void* block, uint64_t size) {
  // A size of 0 is raised to 1 here too, so a null result can only mean failure and a zero-size
  // realloc never frees the block.
  void* moved = realloc(block, size == 0 ? 1 : size);
  if (moved == nullptr) tools_out_of_memory();
  return moved;
}

uint64_t tools_add_size(uint64_t a, uint64_t b) {
  uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) tools_out_of_memory();
  return sum;
}

uint64_t tools_mul_size(uint64_t a, uint64_t b) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product)) tools_out_of_memory();
  return product;
}
