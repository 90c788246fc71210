// The page arena behind every record of the tools: zeroed, aligned blocks carved from large
// pages, freed only all together.
#pragma once

#include <stdint.h>

// Default data bytes of a page: 10 MiB.
const uint64_t dympage_default_page_size = 0xa00000;

// Header at the start of every page; the page's data bytes follow it in the same malloc block.
struct dympage_page_t {
  dympage_page_t* next;   // the page created before this one, or null
  unsigned char* cursor;  // first free byte
  uint64_t remaining;     // free bytes from cursor to the page's end
};

// The arena's control block.
struct dympage_t {
  dympage_page_t* head;  // newest page; the only one that serves allocations
  uint64_t page_size;    // data bytes of a normal page
};

// A new arena whose control block is its own first allocation (16 bytes from the first page).
// The caller owns the arena until dympage_destroy, which frees the control block too.
dympage_t* dympage_create();
dympage_t* dympage_create2(uint64_t page_size);
// Sets up a caller-provided control block and creates the first page; dympage_destroy frees the
// pages but not the control block.
void dympage_init(dympage_t* arena);
void dympage_init2(dympage_t* arena, uint64_t page_size);

// A block of length zeroed bytes at a multiple of alignment, valid until dympage_destroy. A
// request that does not fit the newest page abandons that page's free tail and opens a page of
// page_size bytes, or of the request's own size (plus room for an alignment above 8) when larger.
// REQUIRES: alignment is a power of two.
void* dympage_alloc(dympage_t* arena, uint64_t length, uint64_t alignment);

// Frees every page, newest first. Every block handed out becomes invalid, and an arena from
// dympage_create/dympage_create2 is gone; a caller's control block is left with no pages.
void dympage_destroy(dympage_t* arena);

// All memory the arena holds: header and data bytes of every page.
uint64_t dympage_usage(const dympage_t* arena);
// Bytes held but not handed out: the sum of every page's remaining bytes.
uint64_t dympage_overhead(const dympage_t* arena);
