// The binary encoding shared by the generated encoders and decoders.
//
// A message is its package's fingerprint (64 characters, nothing around them) followed by the
// root node. A node is its members in name order: a text as a u32 byte count and the bytes, a
// number as 8 bytes, a state group as a u32 tag and the chosen variant's members, a collection
// as a u32 entry count and per entry its key as a text and the entry's members. Every integer is
// big-endian. The message carries no length: it ends where the stream ends.
//
// The generated code walks the schema and calls these helpers for every field, so that the
// layout and every failure text exist once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolbox/instream_imp.h"
#include "toolbox/outstream_imp.h"

namespace binary_support {

constexpr uint32_t kFingerprintLength = 64;
// Tags, text and key lengths and entry counts.
constexpr uint32_t kSizeBytes = 4;
constexpr uint32_t kNumberBytes = 8;
// A text is read in steps of at most this many bytes, so that a length announced by the peer
// never drives an allocation larger than what actually arrived plus one step.
constexpr uint32_t kTextReadStep = 4096;

// Writers. The stream reports no failure to them (a memory stream cannot fail; a file stream
// reports at its finalize).

// REQUIRES: fingerprint holds kFingerprintLength characters.
void write_fingerprint(Outstream stream, const char* fingerprint);
void write_size(Outstream stream, uint32_t value);
// Signed numbers are passed in two's complement.
void write_number(Outstream stream, uint64_t value);
// The bytes before the first NUL, after their count. A null text is written as the empty text
// (a property left unassigned while an Error suppressed the completeness check).
// A text of 4 GiB or more cannot be encoded: its count would be cut to 32 bits.
void write_text(Outstream stream, const char* text);
// REQUIRES: count fits in 32 bits.
void write_count(Outstream stream, size_t count);

// Readers. Each reads exactly its field or throws Error kind 7 (parse_failure) naming what it
// was reading; what was read of a cut field is consumed.

// "end of instream while reading fingerprint" when fewer than 64 bytes arrive,
// "fingerprint mismatch in binary data" when they are not fingerprint (a NUL among them never
// matches).
void read_fingerprint(Instream stream, const char* fingerprint);
// "end of instream while parsing size".
uint32_t read_size(Instream stream);
// "end of instream while parsing number". The caller casts a signed number back.
uint64_t read_number(Instream stream);
// The length ("end of instream while parsing size"), then that many bytes ("end of instream
// while parsing text"). The result holds every byte read; its c_str() stops a setter at the
// first NUL.
std::string read_text(Instream stream);
// Error kind 10 (io_failure) "end of stream not reached" when one more byte can be read.
void read_end(Instream stream);
// Error kind 7 "unknown state tag in binary data": thrown for a tag beyond the group's last
// variant, before anything is created for it.
[[noreturn]] void fail_unknown_tag();

}  // namespace binary_support
