#include "toolbox/buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolbox/check.h"
#include "toolbox/instream_imp.h"
#include "toolbox/runtime.h"

namespace {
// Returned for a buffer without a block, so callers never see null.
const char empty_array[1] = {0};

#ifdef MADV_HUGEPAGE
// Linux: filling a large block is bound by the first touch of each page of memory; huge pages
// make that one fault per 2 MiB instead of per 4 KiB. Such blocks start on a huge-page boundary
// (posix_memalign: freed with free() like every other block of a buffer) and are advised.
constexpr uint64_t kHugePage = uint64_t{2} << 20;
constexpr uint64_t kLargeBlock = uint64_t{4} << 20;

// Without transparent huge pages in the kernel, or with them switched off, large blocks are
// taken as before: realloc moves a large block's pages without copying them.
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

bool takes_huge_pages(uint64_t bytes) { return bytes >= kLargeBlock && huge_pages_offered(); }

// A block of bytes on a huge-page boundary, its whole huge pages advised; null when memory runs
// out. The advice is only a hint: a kernel that refuses it leaves an ordinary block.
char* allocate_large(uint64_t bytes) {
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
  (void)madvise(block, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
  return static_cast<char*>(block);
}

// Copies the stored bytes of a block about to be freed, handing its pages back to the system as
// soon as they are copied: realloc would have moved them, so the two blocks must never hold
// the bytes twice over.
void move_bytes(char* to, char* from, uint64_t count) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(from);
  // Only pages wholly inside the block: the allocator keeps its own words beside it.
  uintptr_t released = (start + page - 1) & ~(page - 1);
  for (uint64_t done = 0; done < count;) {
    uint64_t piece = std::min(count - done, kHugePage);
    memcpy(to + done, from + done, piece);
    done += piece;
    uintptr_t copied = (start + done) & ~(page - 1);
    if (copied > released) {
      (void)madvise(reinterpret_cast<void*>(released), copied - released, MADV_DONTNEED);
      released = copied;
    }
  }
}
#endif

// A fresh block of bytes, or null when memory runs out.
char* allocate(uint64_t bytes) {
#ifdef MADV_HUGEPAGE
  if (takes_huge_pages(bytes)) {
    char* block = allocate_large(bytes);
    if (block != nullptr) return block;
  }
#endif
  return static_cast<char*>(malloc(bytes));
}

// The block grown to bytes with its first stored bytes kept, or null when memory runs out
// (block is then left as it was). An aligned block needs more address space than realloc, which
// can move the old block's pages: when it cannot be had, realloc decides, so memory runs out
// exactly where it did without huge pages.
char* reallocate(char* block, uint64_t stored, uint64_t bytes) {
#ifdef MADV_HUGEPAGE
  if (takes_huge_pages(bytes)) {
    char* grown = allocate_large(bytes);
    if (grown != nullptr) {
      move_bytes(grown, block, stored);
      free(block);
      return grown;
    }
  }
#else
  (void)stored;
#endif
  return static_cast<char*>(realloc(block, bytes));
}
}  // namespace

Buffer::Buffer(uint64_t initial_capacity)
    : data_(nullptr), stored_(0), capacity_(initial_capacity), consumed_(0) {
  if (capacity_ > 0) {
    data_ = allocate(capacity_);
    if (data_ == nullptr) out_of_memory();
  }
}

// Delegating, so that the destructor frees what was read when the stream throws half-way.
Buffer::Buffer(bool zero_terminate, Instream stream) : Buffer(0) {
  stream.read(zero_terminate, this);
}

Buffer::~Buffer() {
  if (capacity_ > 0) free(data_);
}

void Buffer::out_of_memory() {
  free(data_);
  data_ = nullptr;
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
  char* block = reallocate(data_, stored_, grown);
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
    free(data_);
    data_ = nullptr;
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
