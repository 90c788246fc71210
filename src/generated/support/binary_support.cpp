/*
 * Implements the binary field helpers. Writers turn sizes, numbers, texts and counts into
 * fixed-width big-endian byte runs on an Outstream, and readers pull the same layouts back from an
 * Instream, throwing Error on a short read. A text is a 4-byte length followed by its bytes.
 * read_fingerprint and read_end frame a whole message.
 */
#include "support/binary_support.h"

#include <algorithm>
#include <cstring>

#include "toolbox/basic_types.h"
#include "toolbox/check.h"

namespace binary_support {

namespace {

// Most significant byte first; works on unsigned values only, so no sign is ever shifted in.
template <size_t N>
void put_big_endian(uint8_t (&bytes)[N], uint64_t value) {
  // Fills from the last byte back, taking the low 8 bits each time: N=4 and 0x01020304 give bytes
  // 01 02 03 04.
  for (size_t i = N; i-- > 0;) {
    bytes[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

template <size_t N>
uint64_t get_big_endian(const uint8_t (&bytes)[N]) {
  uint64_t value = 0;
  // Each byte shifts the earlier ones up by 8 bits; with N=4 the result fits in 32 bits, so
  // read_size's cast loses nothing.
  for (size_t i = 0; i < N; ++i) value = (value << 8) | bytes[i];
  return value;
}

[[noreturn]] void fail_parse(const char* text) { throw Error(Error::parse_failure, text); }

}  // namespace

void write_fingerprint(Outstream stream, const char* fingerprint) {
  stream.write_len(fingerprint, kFingerprintLength);
}

void write_size(Outstream stream, uint32_t value) {
  uint8_t bytes[kSizeBytes];
  put_big_endian(bytes, value);
  stream.write_len(bytes, sizeof bytes);
}

void write_number(Outstream stream, uint64_t value) {
  uint8_t bytes[kNumberBytes];
  put_big_endian(bytes, value);
  stream.write_len(bytes, sizeof bytes);
}

void write_text(Outstream stream, const char* text) {
  if (text == nullptr) text = "";
  auto length = static_cast<uint32_t>(strlen(text));
  write_size(stream, length);
  stream.write_len(text, length);
}

void write_count(Outstream stream, size_t count) {
  TOOLBOX_CHECK(count <= UINT32_MAX);
  write_size(stream, static_cast<uint32_t>(count));
}

void read_fingerprint(Instream stream, const char* fingerprint) {
  char read[kFingerprintLength + 1];
  if (!stream.read_len(read, kFingerprintLength)) fail_parse("end of instream while reading fingerprint");
  // Terminated so that equal can compare the 64 received bytes as a C string.
  read[kFingerprintLength] = '\0';
  if (!equal(read, fingerprint)) fail_parse("fingerprint mismatch in binary data");
}

uint32_t read_size(Instream stream) {
  uint8_t bytes[kSizeBytes];
  if (!stream.read_len(bytes, sizeof bytes)) fail_parse("end of instream while parsing size");
  return static_cast<uint32_t>(get_big_endian(bytes));
}

uint64_t read_number(Instream stream) {
  uint8_t bytes[kNumberBytes];
  if (!stream.read_len(bytes, sizeof bytes)) fail_parse("end of instream while parsing number");
  return get_big_endian(bytes);
}

std::string read_text(Instream stream) {
  uint32_t length = read_size(stream);
  std::string text;
  uint32_t done = 0;
  while (done < length) {
    uint32_t step = std::min(length - done, kTextReadStep);
    // The buffer grows just before each read, so length 10000 reads 4096, 4096 and 1808 bytes
    // without reserving the announced length up front.
    text.resize(static_cast<size_t>(done) + step);
    if (!stream.read_len(text.data() + done, step)) fail_parse("end of instream while parsing text");
    done += step;
  }
  return text;
}

void read_end(Instream stream) {
  uint8_t extra;
  // Reading even one byte means data follows the root; that byte is consumed.
  if (stream.read_len(&extra, 1)) throw Error(Error::io_failure, "end of stream not reached");
}

void fail_unknown_tag() { fail_parse("unknown state tag in binary data"); }

}  // namespace binary_support
