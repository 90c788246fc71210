// A pool of fixed-size elements with a free list; elements are handed out zeroed and reused
// before new blocks are allocated.
#pragma once

#include <stdint.h>

struct dympool_t {
  void* blocks;        // newest block; the first word of its element 0 links to the one before
  void* free;          // first free element; each free element's first word links to the next
  uint64_t elem_size;  // bytes per element
  uint64_t per_block;  // elements per block, element 0 included
};

// An empty pool.
// REQUIRES: elem_size >= 8 and per_block >= 2 (room for the links).
void dympool_init(dympool_t* pool, uint64_t elem_size, uint64_t per_block);
// A zeroed element, valid until dympool_free of it or dympool_destroy. A fresh block hands out
// its elements from the last down to element 1.
void* dympool_alloc(dympool_t* pool);
// Puts the element at the front of the free list; the next dympool_alloc returns it.
// REQUIRES: element came from this pool's dympool_alloc and is not free already.
void dympool_free(dympool_t* pool, void* element);
// The number of blocks.
uint64_t dympool_pages(const dympool_t* pool);
// The number of elements on the free list.
uint64_t dympool_overhead(const dympool_t* pool);
// Frees every block; the pool is empty afterwards and may be used again.
void dympool_destroy(dympool_t* pool);
