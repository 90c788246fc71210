// Byte builders for the tools' binary records, and small stream helpers for tests.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/stream.h"

namespace record_bytes {

inline const std::string fingerprint = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

inline std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

inline std::string be64(uint64_t v) { return be32(static_cast<uint32_t>(v >> 32)) + be32(static_cast<uint32_t>(v)); }

inline std::string text(const std::string& s) { return be32(static_cast<uint32_t>(s.size())) + s; }

using Systems = std::vector<std::pair<std::string, std::string>>;

// A version-information record with the entries in the order given.
inline std::string version_record(const std::string& platform, const Systems& systems) {
  std::string out = fingerprint + text(platform) + be32(static_cast<uint32_t>(systems.size()));
  for (const auto& [name, version] : systems) out += text(name) + text(version);
  return out;
}

struct IndexEntry {
  std::string path;
  uint64_t offset;
  uint64_t size;
};

inline std::string index_record(const std::vector<IndexEntry>& entries) {
  std::string out = fingerprint + be32(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) out += text(e.path) + be64(e.offset) + be64(e.size);
  return out;
}

inline std::string trailer(uint64_t index_offset, uint64_t tail = 0) { return be64(index_offset) + be64(tail); }

// An input stream over bytes that the object keeps alive.
class MemoryIn {
 public:
  explicit MemoryIn(std::string bytes) : bytes_(std::move(bytes)), stream_(istream_create_memory(bytes_.data(), bytes_.size())) {}
  ~MemoryIn() { istream_destroy(stream_); }
  MemoryIn(const MemoryIn&) = delete;
  MemoryIn& operator=(const MemoryIn&) = delete;
  istream_t* get() { return stream_; }
  // The bytes not read yet.
  std::string rest() {
    std::string out;
    char c;
    while (istream_read_len(stream_, &c, 1) == 1) out += c;
    return out;
  }

 private:
  std::string bytes_;
  istream_t* stream_;
};

// A memory output stream; capacity >= 0 makes it fixed at that size, else it grows.
class MemoryOut {
 public:
  explicit MemoryOut(int64_t capacity = -1) {
    if (capacity >= 0) {
      length_ = static_cast<uint64_t>(capacity);
      data_ = static_cast<char*>(malloc(length_ + 1));
      stream_ = ostream_create_memory2(&data_, &length_, 0);
    } else {
      stream_ = ostream_create_memory(&data_, &length_);
    }
  }
  ~MemoryOut() {
    ostream_destroy(stream_);
    free(data_);
  }
  MemoryOut(const MemoryOut&) = delete;
  MemoryOut& operator=(const MemoryOut&) = delete;
  ostream_t* get() { return stream_; }
  std::string bytes() const { return data_ == nullptr ? std::string() : std::string(data_, length_); }

 private:
  char* data_ = nullptr;
  uint64_t length_ = 0;
  ostream_t* stream_;
};

}  // namespace record_bytes
