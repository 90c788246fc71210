// Building encoded messages by hand for the binary encoding tests, field by field, so that a
// test can also say which field a message cut at any offset interrupts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wire {

inline const std::string kQuorvelFingerprint = "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079";
inline const std::string kImageFingerprint = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

inline std::string big_endian(uint64_t value, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return out;
}

inline std::string u32(uint32_t value) { return big_endian(value, 4); }
inline std::string u64(uint64_t value) { return big_endian(value, 8); }
inline std::string text(std::string_view bytes) {
  return u32(static_cast<uint32_t>(bytes.size())) + std::string(bytes);
}

// What a decoder reads at a place of the message; a cut there fails with that field's text.
enum class Field { fingerprint, size, text, number };

struct Piece {
  Field field;
  std::string bytes;
};

inline const char* cut_text(Field field) {
  switch (field) {
    case Field::fingerprint:
      return "end of instream while reading fingerprint";
    case Field::size:
      return "end of instream while parsing size";
    case Field::text:
      return "end of instream while parsing text";
    case Field::number:
      return "end of instream while parsing number";
  }
  return "";
}

// An encoded message as the fields a decoder reads, in wire order.
class Layout {
 public:
  Layout& fingerprint(const std::string& value) { return add(Field::fingerprint, value); }
  // A tag, an entry count or a text's length.
  Layout& size(uint32_t value) { return add(Field::size, u32(value)); }
  Layout& tags(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) size(value);
    return *this;
  }
  Layout& number(uint64_t value) { return add(Field::number, u64(value)); }
  Layout& text(std::string_view value) {
    size(static_cast<uint32_t>(value.size()));
    return add(Field::text, std::string(value));
  }

  std::string bytes() const {
    std::string out;
    for (const Piece& piece : pieces_) out += piece.bytes;
    return out;
  }

  // The failure text of the first `length` bytes alone.
  // REQUIRES: length < bytes().size().
  std::string cut_at(size_t length) const {
    size_t start = 0;
    for (const Piece& piece : pieces_) {
      if (length < start + piece.bytes.size()) return cut_text(piece.field);
      start += piece.bytes.size();
    }
    return "";
  }

 private:
  Layout& add(Field field, std::string bytes) {
    pieces_.push_back({field, std::move(bytes)});
    return *this;
  }

  std::vector<Piece> pieces_;
};

}  // namespace wire
