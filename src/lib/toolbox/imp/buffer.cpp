#include "toolbox/buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolbox/check.h"
#include "toolbox/instream_imp.h"
#include "toolbox/runtime.h"

namespace {
// Returned for a buffer without a block, so callers never see null.
const char empty_array[1] = {0};

#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
// Linux: filling a large block is bound by the first touch of each page of memory; huge pages
// make that one fault per 2 MiB instead of per 4 KiB. Such blocks are mappings of their own,
// advised as a whole: the advice of part of a mapping splits it, and mremap moves only what lies
// in one mapping.
constexpr uint64_t kHugePage = uint64_t{2} << 20;
constexpr uint64_t kLargeBlock = uint64_t{4} << 20;
// Beyond any address space; keeps the lengths below from wrapping when rounded up.
constexpr uint64_t kLargestMapping = UINT64_MAX / 2;

// Without transparent huge pages in the kernel, or with them switched off, large blocks are
// taken with malloc as small ones are: realloc moves the pages of a block that malloc mapped,
// and copies one that malloc carved from its heap.
bool huge_pages_offered() {
  static const bool offered = [] {
    int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[128];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = 0;
    return strstr(text, "[never]") == nullptr;
  }();
  return offered;
}

bool takes_mapping(uint64_t bytes) { return bytes >= kLargeBlock && huge_pages_offered(); }

uint64_t mapped_length(uint64_t capacity) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (capacity + page - 1) & ~(page - 1);
}

// length bytes mapped on a huge-page boundary, cut out of a mapping a huge page larger; null
// when the address space has no room for that.
char* map_aligned(uint64_t length, int protection) {
  const uint64_t span = length + kHugePage - mapped_length(1);
  void* mapped = mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (start > base) (void)munmap(mapped, start - base);
  if (base + span > start + length) {
    (void)munmap(reinterpret_cast<void*>(start + length), base + span - (start + length));
  }
  return reinterpret_cast<char*>(start);
}

// A fresh mapped block, or null when memory runs out. Where no aligned range can be had, it
// goes wherever its own length fits, as malloc would have put it. The advice is only a hint: a
// kernel that refuses it leaves an ordinary mapping.
char* map_block(uint64_t bytes) {
  if (bytes > kLargestMapping) return nullptr;
  const uint64_t length = mapped_length(bytes);
  char* block = map_aligned(length, PROT_READ | PROT_WRITE);
  if (block == nullptr) {
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    block = static_cast<char*>(mapped);
  }
  (void)madvise(block, length, MADV_HUGEPAGE);
  return block;
}

// The mapped block grown from capacity to bytes, its pages moved, never copied; null when memory
// runs out (block is then left as it was). The moved mapping keeps its advice.
char* remap_block(char* block, uint64_t capacity, uint64_t bytes) {
  if (bytes > kLargestMapping) return nullptr;
  const uint64_t from = mapped_length(capacity);
  const uint64_t to = mapped_length(bytes);
  if (to == from) return block;
  void* grown = mremap(block, from, to, 0);
  if (grown != MAP_FAILED) return static_cast<char*>(grown);
  // Moved onto a reservation on a huge-page boundary, which the moved pages replace. PROT_NONE:
  // it is only address space, never charged as memory.
  char* target = map_aligned(to, PROT_NONE);
  if (target != nullptr) {
    grown = mremap(block, from, to, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (grown != MAP_FAILED) return static_cast<char*>(grown);
    // The kernel unmaps the reservation before its last checks, so it may be gone already:
    // unmapping a free range does nothing (the programs map from one thread only).
    (void)munmap(target, to);
  }
  // No room for the reservation beside the block: moved anywhere, needing only the added bytes'
  // address space, as realloc does.
  grown = mremap(block, from, to, MREMAP_MAYMOVE);
  return grown == MAP_FAILED ? nullptr : static_cast<char*>(grown);
}
#endif

// A fresh block of bytes, or null when memory runs out; *mapped tells how it was taken. Where no
// mapping can be had, malloc decides, as it did for every block.
char* allocate(uint64_t bytes, bool* mapped) {
#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
  if (takes_mapping(bytes)) {
    char* block = map_block(bytes);
    *mapped = block != nullptr;
    if (block != nullptr) return block;
  }
#endif
  *mapped = false;
  return static_cast<char*>(malloc(bytes));
}

// The block of capacity bytes grown to bytes with its first stored bytes kept, or null when
// memory runs out (block and *mapped are then left as they were).
char* reallocate(char* block, bool* mapped, uint64_t capacity, uint64_t stored, uint64_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
  if (*mapped) return remap_block(block, capacity, bytes);
  // Only a small block leaves malloc, its stored bytes copied once. A large one is malloc's only
  // because no mapping could be had when it was taken or grew; moving it now would copy it and
  // hold it twice, where realloc moves its pages if malloc mapped it (one in malloc's heap
  // realloc copies as well).
  if (capacity < kLargeBlock && takes_mapping(bytes)) {
    // When the mapping needs more address space than there is, realloc decides, as it did
    // before, and the block stays malloc's.
    char* grown = map_block(bytes);
    if (grown != nullptr) {
      if (stored > 0) memcpy(grown, block, stored);
      free(block);
      *mapped = true;
      return grown;
    }
  }
#else
  (void)capacity;
  (void)stored;
#endif
  return static_cast<char*>(realloc(block, bytes));
}

void free_block(char* block, bool mapped, uint64_t capacity) {
#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
  if (mapped) {
    (void)munmap(block, mapped_length(capacity));
    return;
  }
#else
  (void)mapped;
  (void)capacity;
#endif
  free(block);
}
}  // namespace

Buffer::Buffer(uint64_t initial_capacity)
    : data_(nullptr), stored_(0), capacity_(initial_capacity), consumed_(0), mapped_(false) {
  if (capacity_ > 0) {
    data_ = allocate(capacity_, &mapped_);
    if (data_ == nullptr) out_of_memory();
  }
}

// Delegating, so that the destructor frees what was read when the stream throws half-way.
Buffer::Buffer(bool zero_terminate, Instream stream) : Buffer(0) {
  stream.read(zero_terminate, this);
}

Buffer::~Buffer() {
  if (capacity_ > 0) free_block(data_, mapped_, capacity_);
}

void Buffer::out_of_memory() {
  free_block(data_, mapped_, capacity_);
  data_ = nullptr;
  mapped_ = false;
  stored_ = 0;
  capacity_ = 0;
  consumed_ = 0;
  Runtime.error("Out of memory!\n");
  throw "Out of memory!";
}

void Buffer::append(const void* data, uint64_t count) {
  if (count == 0) return;
  const char* source = static_cast<const char*>(data);
  // A source inside our own block moves with it when the block is reallocated.
  uintptr_t start = reinterpret_cast<uintptr_t>(data_);
  uintptr_t from = reinterpret_cast<uintptr_t>(source);
  bool own_bytes = data_ != nullptr && from >= start && from - start < capacity_;
  uint64_t own_offset = own_bytes ? from - start : 0;

  char* to = prepare(count);
  if (own_bytes) source = data_ + own_offset;
  memcpy(to, source, count);
  stored_ += count;
}

void Buffer::grow(uint64_t needed, bool exact) {
  uint64_t grown = needed;
  if (!exact) {
    grown = capacity_ == 0 ? 8 : capacity_;
    while (grown < needed) {
      if (grown > UINT64_MAX / 2) out_of_memory();
      grown *= 2;
    }
  }
  if (grown > SIZE_MAX) out_of_memory();
  char* block = reallocate(data_, &mapped_, capacity_, stored_, grown);
  if (block == nullptr) out_of_memory();
  data_ = block;
  capacity_ = grown;
}

void Buffer::reserve(uint64_t count) {
  if (count > UINT64_MAX - stored_) out_of_memory();
  if (stored_ + count > capacity_) grow(stored_ + count, true);
}

char* Buffer::prepare(uint64_t count) {
  if (count > UINT64_MAX - stored_) out_of_memory();
  if (stored_ + count > capacity_) grow(stored_ + count, false);
  return data_ + stored_;
}

void Buffer::commit(uint64_t count) {
  TOOLBOX_CHECK(count <= room());
  stored_ += count;
}

void Buffer::append(const Buffer& other) {
  if (other.stored_ == 0) return;
  append(other.data_, other.stored_);
}

void Buffer::consume(uint64_t count) {
  TOOLBOX_CHECK(count <= length());
  consumed_ += count;
}

void Buffer::release() {
  if (capacity_ > 0) {
    free_block(data_, mapped_, capacity_);
    data_ = nullptr;
    mapped_ = false;
    capacity_ = 0;
    stored_ = 0;
  }
  // Reset even without a block, so that length() can never wrap below zero.
  consumed_ = 0;
}

const char* Buffer::get_unmanaged_array() const {
  if (capacity_ == 0 || consumed_ > capacity_) return empty_array;
  return data_ + consumed_;
}
