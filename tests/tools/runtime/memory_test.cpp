/*
 * Pins the numbers the dympage arena, the dympool pool and the dymarray array show through their
 * counters. Arena tests trace usage: each page counts its size plus 24, and the overhead is the
 * bytes still free. They also check that blocks come back zeroed, aligned and disjoint, that
 * oversized requests and tiny pages get pages of their own, and that sizes whose arithmetic
 * overflows end the process. Pool tests check the order in which elements are handed out and the
 * reuse of freed ones. Array tests check growth by step, iteration, rewind, swap and sort.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <vector>

#include "runtime/dymarray.h"
#include "runtime/dympage.h"
#include "runtime/dympool.h"

namespace {

const uint64_t kMiB = 1024 * 1024;

// Scans byte by byte to prove a block came back zeroed; a length of 0 yields true.
bool all_zero(const void* block, uint64_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (uint64_t i = 0; i < length; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Turns pointers into integers so that alignment can be checked with %.
uintptr_t address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

TEST(Arena, NewDefaultArenaHoldsOnePageWithTheControlBlock) {
  dympage_t* arena = dympage_create();
  EXPECT_EQ(arena->page_size, 10485760u);
  // 10485760 is the default page size. Usage adds 24 for the page, and overhead loses 16 to the
  // control block allocated inside it.
  EXPECT_EQ(dympage_usage(arena), 10485760u + 24);
  EXPECT_EQ(dympage_overhead(arena), 10485760u - 16);
  // The control block is the page's first allocation, right behind the header.
  EXPECT_EQ(address(arena), address(arena->head) + 24);
  dympage_destroy(arena);
}

TEST(Arena, AlignmentGapIsSpentAndBlocksAreZero) {
  dympage_t* arena = dympage_create();
  unsigned char* five = static_cast<unsigned char*>(dympage_alloc(arena, 5, 1));
  unsigned char* eight = static_cast<unsigned char*>(dympage_alloc(arena, 8, 8));
  EXPECT_EQ(eight - five, 8);  // 3 bytes of gap
  EXPECT_EQ(address(eight) % 8, 0u);
  EXPECT_TRUE(all_zero(five, 5));
  EXPECT_TRUE(all_zero(eight, 8));
  // Traced: 10485760 - 16 (control block) - 5 - 3 (alignment gap) - 8. The gap counts as spent,
  // not free.
  EXPECT_EQ(dympage_overhead(arena), 10485760u - 16 - 5 - 3 - 8);
  dympage_destroy(arena);
}

TEST(Arena, BlocksAcrossPageBoundariesAreZeroedAlignedAndDisjoint) {
  // 100-byte pages force many page changes over 200 requests, so blocks land both at page starts
  // and near page ends.
  dympage_t* arena = dympage_create2(100);
  struct Block {
    unsigned char* data;
    uint64_t length;
  };
  std::vector<Block> blocks;
  const uint64_t alignments[] = {1, 2, 4, 8, 16, 64};
  for (int i = 0; i < 200; ++i) {
    // Lengths step by 13 modulo 150 and so range from 0 to 149. Many exceed the 100-byte page, and
    // i = 0 asks for 0 bytes.
    uint64_t length = static_cast<uint64_t>(i * 13 % 150);
    uint64_t alignment = alignments[i % 6];
    unsigned char* data = static_cast<unsigned char*>(dympage_alloc(arena, length, alignment));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(address(data) % alignment, 0u) << i;
    EXPECT_TRUE(all_zero(data, length)) << i;
    memset(data, 0xab, length);  // scribbles that a later block must not see
    blocks.push_back({data, length});
  }
  for (const Block& block : blocks) {  // nothing overwrote anything else
    for (uint64_t i = 0; i < block.length; ++i) ASSERT_EQ(block.data[i], 0xab);
  }
  dympage_destroy(arena);
}

TEST(Arena, OversizedRequestGetsAPageOfItsOwn) {
  dympage_t* arena = dympage_create();
  dympage_page_t* first = arena->head;
  // 11 MiB exceeds the 10485760-byte page, so the request gets a page exactly its size, pushed in
  // front of the first page and left with 0 bytes remaining.
  void* large = dympage_alloc(arena, 11 * kMiB, 8);
  EXPECT_NE(arena->head, first);
  EXPECT_EQ(arena->head->next, first);
  EXPECT_EQ(arena->head->remaining, 0u);
  EXPECT_TRUE(all_zero(large, 11 * kMiB));
  EXPECT_EQ(dympage_usage(arena), (10485760u + 24) + (11 * kMiB + 24));
  EXPECT_EQ(dympage_overhead(arena), 10485760u - 16);  // the first page's tail is abandoned

  // The 1 byte does not go back to the first page's tail. A new default page is pushed, so usage
  // gains another 10485760 + 24. Overhead becomes (10485760 - 16) + (10485760 - 1).
  dympage_alloc(arena, 1, 1);
  EXPECT_EQ(dympage_usage(arena), 2 * (10485760u + 24) + (11 * kMiB + 24));
  EXPECT_EQ(dympage_overhead(arena), 2 * 10485760u - 16 - 1);
  dympage_destroy(arena);
}

TEST(Arena, TinyPagesPutTheControlBlockInAPageOfItsOwn) {
  // An 8-byte page cannot hold the 16-byte control block. The block gets a 16-byte page of its
  // own, and the untouched 8-byte first page sits behind it, giving overhead 8.
  dympage_t* arena = dympage_create2(8);
  EXPECT_EQ(arena->page_size, 8u);
  EXPECT_EQ(dympage_usage(arena), (8u + 24) + (16u + 24));
  EXPECT_EQ(dympage_overhead(arena), 8u);
  ASSERT_NE(arena->head->next, nullptr);
  EXPECT_EQ(arena->head->next->remaining, 8u);  // the first page, never used

  // 4 bytes does not use the first 8-byte page; a new 8-byte page is pushed. 20 bytes exceeds the
  // page and gets a page of exactly 20.
  dympage_alloc(arena, 4, 1);
  EXPECT_EQ(dympage_usage(arena), (8u + 24) + (16u + 24) + (8u + 24));
  dympage_alloc(arena, 20, 8);
  EXPECT_EQ(dympage_usage(arena), (8u + 24) + (16u + 24) + (8u + 24) + (20u + 24));
  dympage_destroy(arena);
}

TEST(Arena, LargeAlignmentOnAFullSizeRequestStillFits) {
  dympage_t* arena = dympage_create2(64);
  // A request the full size of the 64-byte page must still come back aligned at up to 4096. The
  // 500-byte request repeats the check on an oversized page.
  for (uint64_t alignment : {16u, 64u, 4096u}) {
    void* block = dympage_alloc(arena, 64, alignment);
    EXPECT_EQ(address(block) % alignment, 0u);
    EXPECT_TRUE(all_zero(block, 64));
    block = dympage_alloc(arena, 500, alignment);
    EXPECT_EQ(address(block) % alignment, 0u);
  }
  dympage_destroy(arena);
}

TEST(Arena, CallersControlBlockSurvivesDestroy) {
  dympage_t arena;
  // The control block is the caller's, so none of the 32-byte page goes to it: usage is 32 + 24
  // and overhead the full 32.
  dympage_init2(&arena, 32);
  EXPECT_EQ(dympage_usage(&arena), 32u + 24);
  EXPECT_EQ(dympage_overhead(&arena), 32u);
  void* block = dympage_alloc(&arena, 40, 8);
  EXPECT_TRUE(all_zero(block, 40));
  dympage_destroy(&arena);
  // Destroy frees the pages but keeps the caller's struct, with head cleared and usage 0, so the
  // struct can be initialised again.
  EXPECT_EQ(arena.head, nullptr);
  EXPECT_EQ(dympage_usage(&arena), 0u);

  dympage_init(&arena);
  EXPECT_EQ(dympage_usage(&arena), 10485760u + 24);
  dympage_destroy(&arena);
}

TEST(ArenaDeathTest, SizeArithmeticThatOverflowsEndsTheProgram) {
  dympage_t* arena = dympage_create2(64);
  // Sizes near UINT64_MAX would wrap once page or alignment space is added. The arena must exit
  // with status 1 and "Out of memory" rather than hand back a block.
  EXPECT_EXIT(dympage_alloc(arena, UINT64_MAX - 8, 8), ::testing::ExitedWithCode(1),
              "Out of memory");
  EXPECT_EXIT(dympage_alloc(arena, UINT64_MAX - 100, 1024), ::testing::ExitedWithCode(1),
              "Out of memory");
  // 3 is not a power of two; the call must abort with a message naming the alignment.
  EXPECT_DEATH(dympage_alloc(arena, 8, 3), "alignment");
  dympage_destroy(arena);
}

TEST(Pool, HandsOutABlockFromTheLastElementAndReusesFreedOnes) {
  dympool_t pool;
  // 16-byte elements, 4 per page; no page exists until the first alloc.
  dympool_init(&pool, 16, 4);
  EXPECT_EQ(dympool_pages(&pool), 0u);
  unsigned char* a = static_cast<unsigned char*>(dympool_alloc(&pool));
  unsigned char* block = static_cast<unsigned char*>(pool.blocks);
  unsigned char* b = static_cast<unsigned char*>(dympool_alloc(&pool));
  unsigned char* c = static_cast<unsigned char*>(dympool_alloc(&pool));
  // Elements are handed out from the page's last one downward: offsets 48, 32, then 16.
  EXPECT_EQ(a, block + 3 * 16);
  EXPECT_EQ(b, block + 2 * 16);
  EXPECT_EQ(c, block + 1 * 16);
  EXPECT_EQ(dympool_pages(&pool), 1u);
  EXPECT_EQ(dympool_overhead(&pool), 0u);

  // Element 0 is never handed out, so a fourth alloc opens a second page. It returns that page's
  // element 3 and leaves 2 free, which is the overhead.
  unsigned char* d = static_cast<unsigned char*>(dympool_alloc(&pool));
  EXPECT_EQ(dympool_pages(&pool), 2u);
  EXPECT_EQ(dympool_overhead(&pool), 2u);
  EXPECT_EQ(d, static_cast<unsigned char*>(pool.blocks) + 3 * 16);

  memset(b, 0xff, 16);
  // The freed block counts in the overhead and is the next one handed out, zeroed again despite
  // the 0xff fill.
  dympool_free(&pool, b);
  EXPECT_EQ(dympool_overhead(&pool), 3u);
  unsigned char* again = static_cast<unsigned char*>(dympool_alloc(&pool));
  EXPECT_EQ(again, b);
  unsigned char zero[16] = {};
  EXPECT_EQ(memcmp(again, zero, 16), 0);
  dympool_destroy(&pool);
  EXPECT_EQ(dympool_pages(&pool), 0u);
}

TEST(Pool, OddElementSizesKeepTheirLinks) {
  dympool_t pool;
  dympool_init(&pool, 13, 3);
  std::set<void*> seen;
  for (int i = 0; i < 20; ++i) {
    void* element = dympool_alloc(&pool);
    EXPECT_TRUE(seen.insert(element).second);
    memset(element, 0x5a, 13);
  }
  // With 3 per page only 2 elements are handed out, so 20 allocs take 10 pages. Filling all 13
  // bytes of each must not disturb later allocations.
  EXPECT_EQ(dympool_pages(&pool), 10u);
  dympool_destroy(&pool);
}

// Returns -1, 0 or 1 from two comparisons, avoiding the overflow x - y could hit.
int compare_ints(const void* a, const void* b) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

TEST(Array, GrowsByStepAndKeepsElements) {
  dymarray_t array;
  // Step 0 picks the default step of 64. On the empty array, last is null, begin equals end,
  // pop_back gives 0, and sort must cope.
  dymarray_init(&array, sizeof(int), 0);
  EXPECT_EQ(array.step, 64u);
  EXPECT_EQ(dymarray_last(&array), nullptr);
  EXPECT_EQ(dymarray_clast(&array), nullptr);
  EXPECT_EQ(dymarray_begin(&array), dymarray_end(&array));
  EXPECT_EQ(dymarray_pop_back(&array), 0u);
  dymarray_sort(&array, compare_ints);

  *static_cast<int*>(dymarray_alloc(&array)) = 0;
  // Capacity grows in whole steps: the first alloc reserves 64 with 63 unused, and 150 elements
  // need three steps, 192.
  EXPECT_EQ(array.capacity, 64u);
  EXPECT_EQ(dymarray_overhead(&array), 63u);
  for (int i = 1; i < 150; ++i) {
    int* element = static_cast<int*>(dymarray_alloc(&array));
    // Every new element comes back zeroed.
    EXPECT_EQ(*element, 0);
    *element = i;
  }
  EXPECT_EQ(array.capacity, 192u);
  EXPECT_EQ(dymarray_size(&array), 150u);
  int expected = 0;
  for (const void* e = dymarray_cbegin(&array); e != dymarray_cend(&array);
       e = dymarray_cnext(&array, e)) {
    EXPECT_EQ(*static_cast<const int*>(e), expected);
    EXPECT_EQ(dymarray_indexof(&array, e), static_cast<uint64_t>(expected));
    ++expected;
  }
  EXPECT_EQ(expected, 150);
  EXPECT_EQ(*static_cast<int*>(dymarray_last(&array)), 149);

  // A rewind to more than the current size leaves the array as it is; a rewind to 5 drops elements
  // 5 onward.
  dymarray_rewind(&array, 200);
  EXPECT_EQ(dymarray_size(&array), 150u);
  dymarray_rewind(&array, 5);
  EXPECT_EQ(dymarray_size(&array), 5u);
  // From 5 elements pop_back returns 4, and the last element is then the value 3.
  EXPECT_EQ(dymarray_pop_back(&array), 4u);
  EXPECT_EQ(*static_cast<const int*>(dymarray_clast(&array)), 3);
  dymarray_destroy(&array);
  EXPECT_EQ(array.data, nullptr);
}

TEST(Array, SwapAndSort) {
  struct Wide {
    int key;
    char payload[100];  // wider than the swap's piece
  };
  dymarray_t array;
  // Step 2 makes five elements regrow the storage more than once, so elements must survive each
  // move.
  dymarray_init(&array, sizeof(Wide), 2);
  const int keys[] = {5, 3, 9, 1, 7};
  for (int key : keys) {
    Wide* element = static_cast<Wide*>(dymarray_alloc(&array));
    element->key = key;
    memset(element->payload, 'a' + key, sizeof element->payload);
  }
  dymarray_swap(&array, 0, 4);
  // Swapping an element with itself must leave it intact.
  dymarray_swap(&array, 2, 2);
  EXPECT_EQ(static_cast<Wide*>(dymarray_at(&array, 0))->key, 7);
  EXPECT_EQ(static_cast<const Wide*>(dymarray_cat(&array, 4))->key, 5);
  dymarray_sort(&array, compare_ints);  // the key is the first member
  std::vector<int> sorted;
  for (void* e = dymarray_begin(&array); e != dymarray_end(&array); e = dymarray_next(&array, e)) {
    const Wide* wide = static_cast<const Wide*>(e);
    sorted.push_back(wide->key);
    // The last payload byte travels with its key, so the whole element moved, not only its first
    // piece.
    EXPECT_EQ(wide->payload[99], 'a' + wide->key);
  }
  EXPECT_EQ(sorted, (std::vector<int>{1, 3, 5, 7, 9}));
  dymarray_destroy(&array);
}

}  // namespace
