/*
 * Implements the growable array on one realloc'd block: dymarray_alloc grows the block by step
 * elements whenever count reaches capacity, then zeroes and returns the next slot. Every accessor
 * computes addresses the same way, as data plus index times elem_size through element_at, so any
 * address taken before a growth may be stale afterwards. Removal only lowers count and keeps the
 * storage, which dymarray_overhead reports as unused slots; dymarray_init must come first, since
 * growth starts from its null data and zero capacity.
 */
#include "runtime/dymarray.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/memory.h"
#include "runtime/require.h"

namespace {

// Index equal to count yields the one-past-end address that dymarray_end and dymarray_cend return.
unsigned char* element_at(const dymarray_t* array, uint64_t index) {
  return static_cast<unsigned char*>(array->data) + index * array->elem_size;
}

}  // namespace

void dymarray_init(dymarray_t* array, uint64_t elem_size, uint64_t step) {
  TOOLS_REQUIRE(elem_size > 0);
  array->elem_size = elem_size;
  // A step of 0 would let alloc grow by nothing and then write past the block, so 64 takes its
  // place.
  array->step = step == 0 ? 64 : step;
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
}

void dymarray_destroy(dymarray_t* array) {
  free(array->data);
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
}

void* dymarray_alloc(dymarray_t* array) {
  // Example with step 64 and elem_size 24: the 65th call sees count 64 equal to capacity 64, so
  // capacity becomes 128 elements and the block 3072 bytes.
  if (array->count == array->capacity) {
    uint64_t capacity = tools_add_size(array->capacity, array->step);
    array->data = tools_realloc(array->data, tools_mul_size(capacity, array->elem_size));
    array->capacity = capacity;
  }
  unsigned char* element = element_at(array, array->count);
  // Zeroing is needed because grown bytes are uninitialised and slots given back by pop_back or
  // rewind still hold their old contents.
  memset(element, 0, array->elem_size);
  array->count += 1;
  return element;
}

void dymarray_swap(dymarray_t* array, uint64_t i, uint64_t j) {
  // With i equal to j the memcpy calls below would copy a region onto itself.
  if (i == j) return;
  unsigned char* a = element_at(array, i);
  unsigned char* b = element_at(array, j);
  // The swap goes through a 64-byte stack buffer in pieces, so any element size works without a
  // heap copy; for elem_size 100 the pieces are 64 and 36 bytes.
  unsigned char piece[64];
  for (uint64_t done = 0; done < array->elem_size; done += sizeof piece) {
    uint64_t count = array->elem_size - done < sizeof piece ? array->elem_size - done : sizeof piece;
    memcpy(piece, a + done, count);
    memcpy(a + done, b + done, count);
    memcpy(b + done, piece, count);
  }
}

void* dymarray_at(dymarray_t* array, uint64_t index) { return element_at(array, index); }

const void* dymarray_cat(const dymarray_t* array, uint64_t index) {
  return element_at(array, index);
}

void* dymarray_begin(dymarray_t* array) { return array->data; }

const void* dymarray_cbegin(const dymarray_t* array) { return array->data; }

void* dymarray_next(dymarray_t* array, void* element) {
  return static_cast<unsigned char*>(element) + array->elem_size;
}

const void* dymarray_cnext(const dymarray_t* array, const void* element) {
  return static_cast<const unsigned char*>(element) + array->elem_size;
}

void* dymarray_end(dymarray_t* array) { return element_at(array, array->count); }

const void* dymarray_cend(const dymarray_t* array) { return element_at(array, array->count); }

void* dymarray_last(dymarray_t* array) {
  return array->count == 0 ? nullptr : element_at(array, array->count - 1);
}

const void* dymarray_clast(const dymarray_t* array) {
  return array->count == 0 ? nullptr : element_at(array, array->count - 1);
}

// The division truncates, so an address inside an element gives that element's index; the address
// must lie within data.
uint64_t dymarray_indexof(const dymarray_t* array, const void* element) {
  return static_cast<uint64_t>(static_cast<const unsigned char*>(element) -
                               static_cast<const unsigned char*>(array->data)) /
         array->elem_size;
}

uint64_t dymarray_size(const dymarray_t* array) { return array->count; }

uint64_t dymarray_pop_back(dymarray_t* array) {
  // On an empty array nothing changes and 0 is returned.
  if (array->count > 0) array->count -= 1;
  return array->count;
}

void dymarray_rewind(dymarray_t* array, uint64_t n) {
  if (n < array->count) array->count = n;
}

void dymarray_sort(dymarray_t* array, int (*comparator)(const void*, const void*)) {
  // qsort must not see the null data of an array that never grew.
  if (array->count < 2) return;
  qsort(array->data, array->count, array->elem_size, comparator);
}

// Counts elements, not bytes.
uint64_t dymarray_overhead(const dymarray_t* array) { return array->capacity - array->count; }
