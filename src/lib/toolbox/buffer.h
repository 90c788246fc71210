// Buffer, the toolbox's growable byte array with a read offset.
#pragma once

#include <cstdint>

class Instream;

// An owned block of bytes: `stored` bytes are held from the start of the block, the first
// `consumed` of them have already been taken by a reader. Readers advance the offset instead of
// moving bytes, so the unread part is never copied down.
//
// Capacity grows by doubling: from 8 when the buffer has no block, otherwise from its current
// capacity, so it is always the initial capacity (or 8) times a power of two, unless reserve
// sized the block exactly.
//
// Blocks come from malloc, grow with realloc and are freed with free(). Linux, where the kernel
// offers transparent huge pages: a block of 4 MiB or more is instead an anonymous mapping of the
// buffer's own, advised for huge pages as a whole so that filling it faults once per 2 MiB rather
// than per 4 KiB, and on a 2 MiB boundary where the address space has room for one; it grows
// with mremap, which moves its pages without copying them (needing the address space of the
// added bytes alone), and is freed with munmap. Where no mapping can be had, malloc and realloc
// decide as before, so memory runs out where it would without mappings; a large block that
// realloc took so stays malloc's and grows with realloc until it is released, since moving it
// into a mapping would copy it and hold its bytes twice. Capacities are the same either way.
// Every block is the buffer's own; none is ever handed to another owner.
//
// So a growing block's bytes are held once where the block is one of these mappings or one that
// malloc mapped (glibc maps a block from its threshold up: 128 KiB at first, raised to as much
// as 32 MiB as mapped blocks are freed). A block that malloc carved from its heap, small or
// large, realloc extends in place or copies, holding its bytes twice until the copy is done.
//
// When memory runs out (or a size would not fit in 64 bits), append, reserve and prepare free the
// block, leave the buffer empty, write "Out of memory!\n" on standard error through Runtime.error
// and throw the C string "Out of memory!" (a const char*, not an Error).
//
// Not copyable: the buffer owns its block.
class Buffer {
 public:
  // An empty buffer with the given capacity; a block is allocated only when it is above 0.
  explicit Buffer(uint64_t initial_capacity);
  // Reads everything left in the stream into a fresh buffer, followed by one NUL byte (counted
  // in length()) when zero_terminate is set. Errors of the stream pass through.
  Buffer(bool zero_terminate, Instream stream);
  ~Buffer();

  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Copies count bytes after the stored ones. data may be null only when count is 0; it may
  // point into this buffer's own stored bytes.
  void append(const void* data, uint64_t count);
  // Copies every stored byte of other, its consumed ones included.
  void append(const Buffer& other);

  // Makes room for at least count more bytes after the stored ones. A block that must grow is
  // reallocated to exactly the stored bytes plus count: for a caller that knows how much will
  // follow. Appends beyond it grow by doubling from there. Runs out of memory as append does.
  void reserve(uint64_t count);
  // Lent pointer to the room after the stored bytes, at least count bytes of it, the block grown
  // by doubling when the room is smaller. Valid until the next append, reserve, prepare, release
  // or destruction. Bytes written there are stored only by commit (a block that grows keeps only
  // stored bytes). Runs out of memory as append.
  char* prepare(uint64_t count);
  // Counts count bytes written into the room as stored.
  // REQUIRES: count <= room().
  void commit(uint64_t count);
  // Bytes that fit after the stored ones without growing the block.
  uint64_t room() const { return capacity_ - stored_; }

  // Marks count more bytes as taken.
  // REQUIRES: count <= length().
  void consume(uint64_t count);

  // Frees the block; the buffer is empty afterwards (offset included) and grows from 8 again.
  void release();

  // Lent pointer to the unread bytes, valid until the next append, release or destruction.
  // Never null: an empty C string when no block is allocated. The bytes are not
  // NUL-terminated unless a NUL was appended.
  const char* get_unmanaged_array() const;

  // Unread byte count.
  uint64_t length() const { return stored_ - consumed_; }
  // Bytes allocated; 0 when there is no block.
  uint64_t capacity() const { return capacity_; }
  // Bytes taken by the reader so far.
  uint64_t consumed() const { return consumed_; }

 private:
  [[noreturn]] void out_of_memory();
  // Reallocates the block to at least needed bytes: exactly needed, or by doubling.
  void grow(uint64_t needed, bool exact);

  char* data_;
  uint64_t stored_;
  uint64_t capacity_;
  uint64_t consumed_;
  bool mapped_;  // the block is one of the mappings above, not malloc's
};
