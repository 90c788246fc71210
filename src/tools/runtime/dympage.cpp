#include "runtime/dympage.h"

#include <stdlib.h>
#include <sys/mman.h>

#include "runtime/memory.h"
#include "runtime/require.h"

namespace {

static_assert(sizeof(dympage_page_t) == 24, "a page header is three 64-bit members");

unsigned char* page_data(dympage_page_t* page) {
  return reinterpret_cast<unsigned char*>(page + 1);
}

unsigned char* page_end(const dympage_page_t* page) { return page->cursor + page->remaining; }

#ifdef MADV_HUGEPAGE
constexpr uintptr_t huge_page = uintptr_t{2} << 20;
#endif

// Pages come zeroed from calloc, which takes a large block fresh from the system without
// writing it, and each byte of a page is handed out once: blocks need no zeroing of their own.
//
// Linux: filling a large document is bound by the first touch of each page of memory; huge
// pages make that one fault per 2 MiB instead of per 4 KiB. A page that large starts on a
// huge-page boundary inside a block with room to spare, which stays untouched and so costs
// address space only; the block's address sits in the word before the page, for free_page. The
// first 2 MiB of an arena's first page get no advice: a small document then costs only the
// memory it touches, not a whole huge page.
dympage_page_t* allocate_page(uint64_t bytes, bool first) {
#ifdef MADV_HUGEPAGE
  if (bytes >= huge_page) {
    void* block = tools_calloc(tools_add_size(bytes, huge_page + sizeof(void*)));
    uintptr_t start = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    start = (start + huge_page - 1) & ~(huge_page - 1);
    reinterpret_cast<void**>(start)[-1] = block;
    uintptr_t advised = first ? start + huge_page : start;
    uintptr_t whole = (start + bytes) & ~(huge_page - 1);
    if (advised < whole) {
      (void)madvise(reinterpret_cast<void*>(advised), whole - advised, MADV_HUGEPAGE);
    }
    return reinterpret_cast<dympage_page_t*>(start);
  }
#else
  (void)first;
#endif
  return static_cast<dympage_page_t*>(tools_calloc(bytes));
}

void free_page(dympage_page_t* page) {
#ifdef MADV_HUGEPAGE
  if (static_cast<uint64_t>(page_end(page) - reinterpret_cast<unsigned char*>(page)) >= huge_page) {
    free(reinterpret_cast<void**>(page)[-1]);
    return;
  }
#endif
  free(page);
}

dympage_page_t* new_page(dympage_page_t* next, uint64_t size) {
  bool first = next == nullptr;
  dympage_page_t* page = allocate_page(tools_add_size(size, sizeof(dympage_page_t)), first);
  page->next = next;
  page->cursor = page_data(page);
  page->remaining = size;
  return page;
}

// Carves a zeroed block from the newest page at *head, opening a new page when it does not fit.
void* carve(dympage_page_t** head, uint64_t page_size, uint64_t length, uint64_t alignment) {
  TOOLS_REQUIRE(alignment != 0 && (alignment & (alignment - 1)) == 0);
  for (;;) {
    dympage_page_t* page = *head;
    if (page != nullptr) {
      uint64_t misalignment = reinterpret_cast<uintptr_t>(page->cursor) & (alignment - 1);
      uint64_t gap = misalignment == 0 ? 0 : alignment - misalignment;
      if (gap <= page->remaining) {
        // The gap is spent even when the block does not fit: that tail is abandoned anyway.
        page->cursor += gap;
        page->remaining -= gap;
        if (page->remaining >= length) {
          unsigned char* block = page->cursor;
          page->cursor += length;
          page->remaining -= length;
          return block;
        }
      }
    }
    // Page data starts 8-aligned (malloc's alignment plus a 24-byte header), so a fresh page
    // always fits the request once it has room for a larger alignment's gap.
    uint64_t size = length;
    if (alignment > 8) size = tools_add_size(size, alignment - 8);
    if (size < page_size) size = page_size;
    *head = new_page(*head, size);
  }
}

}  // namespace

dympage_t* dympage_create() { return dympage_create2(dympage_default_page_size); }

dympage_t* dympage_create2(uint64_t page_size) {
  dympage_page_t* head = new_page(nullptr, page_size);
  dympage_t* arena =
      static_cast<dympage_t*>(carve(&head, page_size, sizeof(dympage_t), alignof(dympage_t)));
  arena->head = head;
  arena->page_size = page_size;
  return arena;
}

void dympage_init(dympage_t* arena) { dympage_init2(arena, dympage_default_page_size); }

void dympage_init2(dympage_t* arena, uint64_t page_size) {
  arena->page_size = page_size;
  arena->head = new_page(nullptr, page_size);
}

void* dympage_alloc(dympage_t* arena, uint64_t length, uint64_t alignment) {
  return carve(&arena->head, arena->page_size, length, alignment);
}

void dympage_destroy(dympage_t* arena) {
  // The control block may live in one of the pages: decide before freeing whether it may be
  // written afterwards.
  uintptr_t control = reinterpret_cast<uintptr_t>(arena);
  bool embedded = false;
  dympage_page_t* page = arena->head;
  while (page != nullptr) {
    dympage_page_t* next = page->next;
    if (control >= reinterpret_cast<uintptr_t>(page_data(page)) &&
        control < reinterpret_cast<uintptr_t>(page_end(page))) {
      embedded = true;
    }
    free_page(page);
    page = next;
  }
  if (!embedded) arena->head = nullptr;
}

uint64_t dympage_usage(const dympage_t* arena) {
  uint64_t total = 0;
  for (const dympage_page_t* page = arena->head; page != nullptr; page = page->next) {
    total += static_cast<uint64_t>(page_end(page) - reinterpret_cast<const unsigned char*>(page));
  }
  return total;
}

uint64_t dympage_overhead(const dympage_t* arena) {
  uint64_t total = 0;
  for (const dympage_page_t* page = arena->head; page != nullptr; page = page->next) {
    total += page->remaining;
  }
  return total;
}
