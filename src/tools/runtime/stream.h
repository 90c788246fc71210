// The tools' byte streams over memory and the standard streams, and the calls that drive any
// stream of the record-of-functions layout (file streams come from fs.h).
//
// Every stream is one heap record owned by its creator until the matching destroy call, which
// runs the stream's finalize (when it has one) and frees the record. Failures show as short
// counts (read, write), a non-zero result (seek) or a null stream (create).
#pragma once

#include <stdint.h>

#include "toolbox/stream_t.h"

// The stream's read: the number of bytes copied into buffer; fewer than length means the end
// or a failure. A null stream reads nothing.
uint64_t istream_read_len(istream_t* stream, void* buffer, uint64_t length);
// origin 0: from the start, 1: from the current position, 2: from the end. Returns 0 on success,
// non-zero on failure, -1 for a stream that cannot seek.
int istream_seek_pos(istream_t* stream, int origin, int64_t offset);
// Finalizes and frees the stream; null is ignored. The stream must not be used afterwards.
void istream_destroy(istream_t* stream);

// A stream over size bytes at data, positioned at 0.
// REQUIRES: the bytes stay valid and unchanged until the stream is destroyed.
istream_t* istream_create_memory(const void* data, uint64_t size);
// A stream over standard input; destroying it leaves standard input open. It cannot seek.
istream_t* istream_create_stdin();

// The slots of the streams above, callable directly only on a stream of that kind.
uint64_t istream_memory_read_len(istream_t* stream, void* buffer, uint64_t length);
int istream_memory_seek_pos(istream_t* stream, int origin, int64_t offset);
uint64_t istream_stdio_read_len(istream_t* stream, void* buffer, uint64_t length);

// The stream's write: the number of bytes taken; fewer than length means failure. A null stream
// takes nothing.
uint64_t ostream_write_len(ostream_t* stream, const void* data, uint64_t length);
// Writes the text without its terminator.
uint64_t ostream_write_string(ostream_t* stream, const char* text);
// Finalizes and frees the stream; null is ignored and gives 0. Returns -1 when the output did
// not arrive whole: a file that could not be flushed or closed, or a standard stream with a
// write or flush failure. Programs must check it before reporting success.
int ostream_destroy(ostream_t* stream);

// A memory output stream writing into the caller's buffer: *data_slot is the buffer (null for
// none) and, on entry, *length_slot is its size in bytes. The stream resets *length_slot to 0
// and from then on keeps the count of bytes written there.
//
// A growable stream reallocates the buffer when a write does not fit (doubling, from 1024 bytes,
// at least to the needed size) and stores the new address through data_slot; a fixed stream
// takes only what fits and returns the short count.
//
// Finalize stores a 0 byte after the data, growing a growable buffer by exactly one byte when it
// has no room; a full fixed buffer gets no terminator. The terminator is not counted.
//
// REQUIRES: data_slot and length_slot stay valid until the stream is destroyed; a buffer given
// to a growable stream came from malloc. The caller owns the buffer and frees it after destroying
// the stream.
ostream_t* ostream_create_memory(char** data_slot, uint64_t* length_slot);
ostream_t* ostream_create_memory2(char** data_slot, uint64_t* length_slot, int32_t growable);
uint64_t ostream_memory_write_len(ostream_t* stream, const void* data, uint64_t length);
// Returns the byte count (capped at INT32_MAX, as the slot's result is an int).
int ostream_memory_finalize(ostream_t* stream);

// Streams over standard output and standard error. Destroying them flushes the stream and
// leaves it open.
ostream_t* ostream_create_stdout();
ostream_t* ostream_create_stderr();
uint64_t ostream_stdio_write_len(ostream_t* stream, const void* data, uint64_t length);
