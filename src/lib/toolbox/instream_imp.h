// Input streams: the Instream handle and its memory, file and socket-message implementations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "toolbox/buffer.h"
#include "toolbox/check.h"
#include "toolbox/fs.h"
#include "toolbox/stream_tag.h"

class InstreamMemImpl;
class InstreamFSImpl;
class InstreamSockImpl;

namespace SocketASync {
namespace Message {
struct Inbound;
}  // namespace Message
}  // namespace SocketASync

// Bytes a file input stream reads from its file at a time.
constexpr uint32_t kInstreamFileBlockSize = 4096;
// Largest piece that read() of a whole file asks of the file at a time, straight into the
// target buffer.
constexpr uint64_t kInstreamFilePiece = 1 << 20;

// The common first part of every input stream object. Operations dispatch on `type`; a tag the
// toolbox does not know throws Error kind 11 (unknown_encoding) "Instream is of an unknown
// type\n".
class InstreamCache {
 public:
  explicit InstreamCache(InstreamMemImpl* stream) : type(stream_tag_memory), impl(stream), buffer(0) {}
  explicit InstreamCache(InstreamFSImpl* stream) : type(stream_tag_file), impl(stream), buffer(0) {}
  explicit InstreamCache(InstreamSockImpl* stream) : type(stream_tag_sock), impl(stream), buffer(0) {}
  InstreamCache(const InstreamCache&) = delete;
  InstreamCache& operator=(const InstreamCache&) = delete;

  // Copies at most count bytes, and at most what the current block holds, to destination.
  // Returns the number copied, or -1 once the stream has ended. A count of 0 copies nothing
  // (a file stream whose block is used up refills it first, which is how it looks ahead).
  // A file read error throws Error kind 10 (io_failure) with the system text.
  int64_t read_block(void* destination, uint32_t count);

  // Bytes that can be read without waiting: the rest of a memory stream (at most UINT32_MAX),
  // or the rest of a file stream's block or a socket-message stream's chunk, refilled first
  // when it is used up.
  uint32_t available_bytes();

  // Appends everything left in the stream to target (this part's own buffer when null), then one
  // NUL byte when zero_terminate is set. Returns target's get_unmanaged_array (lent, as that
  // says), or null when a block read yielded nothing on the way. A memory stream keeps its
  // position: its bytes are read again by the next call. A file stream reads the rest of its
  // file in pieces of up to kInstreamFilePiece straight into target, whose block is sized once
  // from the file's length when that is known; a file read error throws Error kind 10. Memory
  // that runs out throws as Buffer::append does.
  const char* read(bool zero_terminate, Buffer* target);

  uint32_t type;
  void* impl;     // the stream object this part belongs to
  Buffer buffer;  // target of read() without a buffer of the caller's; owned

 private:
  bool read_blocks(Buffer* target);
};

// A value handle on an input stream. Lent: it must not outlive the stream object.
class Instream {
 public:
  explicit Instream(InstreamCache* cache) : cache_(cache) {}

  const char* read(bool zero_terminate, Buffer* target) { return cache_->read(zero_terminate, target); }
  // True when exactly count bytes were copied to destination; false when the stream ended first
  // (the bytes before the end have been copied and consumed).
  bool read_len(void* destination, uint32_t count);
  uint32_t available_bytes() { return cache_->available_bytes(); }
  InstreamCache* cstream() const { return cache_; }

 private:
  InstreamCache* cache_;
};

// Reads lent bytes. The caller keeps them unchanged while the stream is used.
class InstreamMemImpl : public InstreamCache {
 public:
  InstreamMemImpl(const void* bytes, uint64_t length)
      : InstreamCache(this), data(static_cast<const uint8_t*>(bytes)), remaining(length) {}
  // Reads the unread part of source as it is now; later changes to source are not seen, and
  // source must not change or go away while the stream is used.
  explicit InstreamMemImpl(const Buffer* source)
      : InstreamMemImpl(source->get_unmanaged_array(), source->length()) {}
  ~InstreamMemImpl() {}

  Instream stream() { return Instream(this); }

  const uint8_t* data;  // next unread byte, lent
  uint64_t remaining;
};

// Reads a FILE the caller opened and keeps: the stream never closes it.
class InstreamFSImpl : public InstreamCache {
 public:
  // REQUIRES: file is not null.
  explicit InstreamFSImpl(FILE* file_)
      : InstreamCache(this), file(file_), block(nullptr), cursor(nullptr), available(0) {
    TOOLBOX_CHECK(file != nullptr);
  }
  ~InstreamFSImpl() { free(block); }

  Instream stream() { return Instream(this); }

  FILE* file;
  uint8_t* block;   // owned, kInstreamFileBlockSize bytes once the first read happened
  uint8_t* cursor;  // next unread byte of block
  uint32_t available;
};

// Reads the file at a path; owns the FILE and closes it on destruction.
class InstreamPathImpl : public InstreamFSImpl {
 public:
  // Throws the Error kind 10 of fs::path_t::open_read (a directory, or a failed open).
  explicit InstreamPathImpl(fs::path_t path) : InstreamFSImpl(path.open_read()) {}
  ~InstreamPathImpl() { fclose(file); }
};

// Reads one inbound message of the asynchronous socket layer's chunked framing, chunk by chunk,
// inside the delivery that lent the message. The stream ends at the message's end mark and
// stays there: it never reads into the next message.
//
// Reads block until the next chunk is there and throw the Errors of Message::Inbound::recv_chunk
// (a lost connection, a time-out); a connection without the chunked framing throws Error kind
// 11 (unknown_encoding) "Socket has an unknown encoding\n". A chunk that arrives shorter than
// announced throws Error kind 10 (io_failure) "loaded '<n>' but should have consumed '<size>'
// bytes".
class InstreamSockImpl : public InstreamCache {
 public:
  // REQUIRES: inbound is not null and outlives the stream (it is lent for one delivery).
  explicit InstreamSockImpl(SocketASync::Message::Inbound* inbound_)
      : InstreamCache(this), inbound(inbound_), block(nullptr), cursor(nullptr), available(0),
        ended(false) {
    TOOLBOX_CHECK(inbound != nullptr);
  }
  ~InstreamSockImpl() { free(block); }

  Instream stream() { return Instream(this); }

  SocketASync::Message::Inbound* inbound;  // lent
  uint8_t* block;   // owned copy of the current chunk, null until the first chunk
  uint8_t* cursor;  // next unread byte of block
  uint32_t available;
  bool ended;  // the end mark has been read
};

// The C entry: read_block's result, with 0 in place of -1 at the end of the stream.
extern "C" int64_t instream_api_read_len(InstreamCache* stream, void* destination, uint32_t count);
