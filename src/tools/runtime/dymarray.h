// A growable array of fixed-size elements. Element addresses change when the array grows;
// indexes and addresses given to these functions are not checked against the count.
#pragma once

#include <stdint.h>

struct dymarray_t {
  uint64_t elem_size;  // bytes per element
  uint64_t step;       // growth in elements
  void* data;          // the elements, owned; null until the first dymarray_alloc
  uint64_t capacity;   // elements allocated
  uint64_t count;      // elements in use
};

// An empty array without storage; a step of 0 means 64.
// REQUIRES: elem_size > 0.
void dymarray_init(dymarray_t* array, uint64_t elem_size, uint64_t step);
// Frees the storage; the array is empty afterwards and may be used again.
void dymarray_destroy(dymarray_t* array);

// Appends one zeroed element and returns its address, valid until the array next grows.
void* dymarray_alloc(dymarray_t* array);
// REQUIRES: i and j below the count.
void dymarray_swap(dymarray_t* array, uint64_t i, uint64_t j);

// Element addresses: data + index * elem_size. REQUIRES: index below the count.
void* dymarray_at(dymarray_t* array, uint64_t index);
const void* dymarray_cat(const dymarray_t* array, uint64_t index);
void* dymarray_begin(dymarray_t* array);
const void* dymarray_cbegin(const dymarray_t* array);
void* dymarray_next(dymarray_t* array, void* element);
const void* dymarray_cnext(const dymarray_t* array, const void* element);
// One past the last element.
void* dymarray_end(dymarray_t* array);
const void* dymarray_cend(const dymarray_t* array);
// The last element, or null when the array is empty.
void* dymarray_last(dymarray_t* array);
const void* dymarray_clast(const dymarray_t* array);
uint64_t dymarray_indexof(const dymarray_t* array, const void* element);
uint64_t dymarray_size(const dymarray_t* array);

// Removes the last element if there is one; returns the new count.
uint64_t dymarray_pop_back(dymarray_t* array);
// Shrinks the count to n when n is smaller; never grows it.
void dymarray_rewind(dymarray_t* array, uint64_t n);
// Sorts the elements in use with qsort.
void dymarray_sort(dymarray_t* array, int (*comparator)(const void*, const void*));
// Elements allocated but not in use.
uint64_t dymarray_overhead(const dymarray_t* array);
