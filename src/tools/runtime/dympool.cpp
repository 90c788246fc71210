/*
 * Hands out fixed-size elements from malloc'd blocks of per_block elements, and keeps free
 * elements chained through their own first word. Element 0 of each block only holds the link to
 * the previous block, so the blocks form a list that dympool_pages counts and dympool_destroy
 * frees. dympool_free only pushes onto the free list; memory goes back to the system only in
 * dympool_destroy.
 */
#include "runtime/dympool.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/memory.h"
#include "runtime/require.h"

namespace {

// Links go through memcpy: an element size that is not a multiple of 8 leaves them unaligned.
void* load_link(const void* element) {
  void* link;
  memcpy(&link, element, sizeof link);
  return link;
}

void store_link(void* element, void* link) { memcpy(element, &link, sizeof link); }

}  // namespace

void dympool_init(dympool_t* pool, uint64_t elem_size, uint64_t per_block) {
  // A link must fit in an element, and a block needs at least one element beyond element 0.
  TOOLS_REQUIRE(elem_size >= sizeof(void*) && per_block >= 2);
  pool->blocks = nullptr;
  pool->free = nullptr;
  pool->elem_size = elem_size;
  pool->per_block = per_block;
}

void* dympool_alloc(dympool_t* pool) {
  if (pool->free == nullptr) {
    unsigned char* block =
        static_cast<unsigned char*>(tools_malloc(tools_mul_size(pool->elem_size, pool->per_block)));
    store_link(block, pool->blocks);
    pool->blocks = block;
    void* previous = nullptr;
    // Element 1 links to null and each later element to the one before, so free ends at the last
    // element; with per_block 4 the list is e3, e2, e1.
    for (uint64_t i = 1; i < pool->per_block; ++i) {
      unsigned char* element = block + i * pool->elem_size;
      store_link(element, previous);
      previous = element;
    }
    pool->free = previous;
  }
  void* element = pool->free;
  // The link is read before the memset, which clears the word that holds it.
  pool->free = load_link(element);
  memset(element, 0, pool->elem_size);
  return element;
}

void dympool_free(dympool_t* pool, void* element) {
  store_link(element, pool->free);
  pool->free = element;
}

uint64_t dympool_pages(const dympool_t* pool) {
  uint64_t count = 0;
  for (const void* block = pool->blocks; block != nullptr; block = load_link(block)) ++count;
  return count;
}

uint64_t dympool_overhead(const dympool_t* pool) {
  uint64_t count = 0;
  // Walks the whole free list, so the cost grows with the number of free elements.
  for (const void* element = pool->free; element != nullptr; element = load_link(element)) ++count;
  return count;
}

void dympool_destroy(dympool_t* pool) {
  void* block = pool->blocks;
  while (block != nullptr) {
    // The link lives inside the block, so it must be read before free.
    void* next = load_link(block);
    free(block);
    block = next;
  }
  pool->blocks = nullptr;
  pool->free = nullptr;
}
