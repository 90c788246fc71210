/* Byte-level reading and writing shared by the tools' binary records (package image). */
#pragma once

#include <stdint.h>

#include "records/generated/fingerprints.h"
#include "toolbox/stream_t.h"

/* The fingerprint of package image (generated with korrin's messages of that package): 64
 * characters, written without terminator. */
constexpr const char* bin_image_fingerprint = image___fingerprint;
constexpr uint64_t bin_fingerprint_size = 64;
static_assert(sizeof(image___fingerprint) == bin_fingerprint_size + 1);

/* Lengths up to this are read straight into a block of their own size; longer ones only grow
 * their buffer as the bytes actually arrive, so a length from a damaged file costs no memory. */
constexpr uint64_t bin_direct_read_limit = 64 * 1024;

/* Failure texts that both binary readers set. */
constexpr char bin_text_short_fingerprint[] = "insufficient bytes to read fingerprint";
constexpr char bin_text_fingerprint_mismatch[] = "fingerprint mismatch in binary data";
constexpr char bin_text_short_uint32[] = "insufficient bytes to read uint32";
constexpr char bin_text_short_key[] = "insufficient bytes to read entry key";
constexpr char bin_text_duplicate_key[] = "duplicate key";
constexpr char bin_text_trailing_bytes[] = "trailing bytes";

enum bin_fingerprint_result { BIN_FINGERPRINT_OK, BIN_FINGERPRINT_SHORT, BIN_FINGERPRINT_MISMATCH };

/* Reads exactly length bytes; false when the stream ends or fails first. */
bool bin_read_exact(istream_t* in, void* buffer, uint64_t length);
bin_fingerprint_result bin_read_fingerprint(istream_t* in);
/* Big-endian integers; false on a short read. */
bool bin_read_u32(istream_t* in, uint32_t* value);
bool bin_read_u64(istream_t* in, uint64_t* value);

/* Reads length bytes into a new malloc'd block of length + 1 bytes with a terminator after
 * them; the caller frees it. Null when the stream ends first. */
char* bin_read_block(istream_t* in, uint64_t length);

/* Writes exactly length bytes; false on a short write. */
bool bin_write(ostream_t* out, const void* data, uint64_t length);
bool bin_write_u32(ostream_t* out, uint32_t value);
