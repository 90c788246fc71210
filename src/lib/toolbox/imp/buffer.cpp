#include "toolbox/buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolbox/check.h"
#include "toolbox/instream_imp.h"
#include "toolbox/runtime.h"

namespace {
// Returned for a buffer without a block, so callers never see null.
const char empty_array[1] = {0};
}  // namespace

Buffer::Buffer(uint64_t initial_capacity)
    : data_(nullptr), stored_(0), capacity_(initial_capacity), consumed_(0) {
  if (capacity_ > 0) {
    data_ = static_cast<char*>(malloc(capacity_));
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
  char* block = static_cast<char*>(realloc(data_, grown));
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
