// Output streams: the Outstream handle and its memory, file and socket-message implementations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "toolbox/buffer.h"
#include "toolbox/fs.h"
#include "toolbox/stream_tag.h"

class OutstreamMemImpl;
class OutstreamFSImpl;
class OutstreamSockImpl;

namespace SocketASync {
struct Connection;
namespace Message {
struct Outbound;
}  // namespace Message
}  // namespace SocketASync

// Bytes an output stream holds back before passing them on.
constexpr uint64_t kOutstreamBlockSize = 1048576;

// The write-behind part that every output stream object holds as its last member. Bytes collect
// in `block` and reach the stream's target only when the block is full and more bytes follow, or
// at finalize or destruction.
//
// When the block cannot be allocated, "Out of memory!\n" is written on standard error and the
// C string "Out of memory!" is thrown, as Buffer does.
class OutstreamCache {
 public:
  explicit OutstreamCache(OutstreamMemImpl* stream);
  explicit OutstreamCache(OutstreamFSImpl* stream);
  explicit OutstreamCache(OutstreamSockImpl* stream);
  ~OutstreamCache() { free(block); }
  OutstreamCache(const OutstreamCache&) = delete;
  OutstreamCache& operator=(const OutstreamCache&) = delete;

  void write(const void* bytes, uint64_t count);
  // Passes the pending bytes to the target: appended to a memory stream's buffer, written to a
  // file stream's FILE (a failure is remembered by the stream and reported by its finalize), or
  // queued as one chunk of a socket-message stream's message.
  void flush();

  uint32_t type;
  void* impl;      // the stream object that holds this part
  uint8_t* block;  // owned, kOutstreamBlockSize bytes
  uint64_t used;   // pending bytes at the front of block
};

// A value handle on an output stream. Lent: it must not outlive the stream object.
class Outstream {
 public:
  explicit Outstream(OutstreamCache* cache) : cache_(cache) {}

  // Writes the text's bytes without its terminator.
  void write(const char* text);
  void write_len(const void* bytes, uint64_t count) { cache_->write(bytes, count); }
  OutstreamCache* cstream() const { return cache_; }

 private:
  OutstreamCache* cache_;
};

// Collects everything written in `buffer`, which the stream owns and its owner reads.
class OutstreamMemImpl {
 public:
  explicit OutstreamMemImpl(uint64_t initial_capacity) : buffer(initial_capacity), cache(this) {}
  // Pending bytes still reach buffer before both go away.
  ~OutstreamMemImpl() { cache.flush(); }
  OutstreamMemImpl(const OutstreamMemImpl&) = delete;
  OutstreamMemImpl& operator=(const OutstreamMemImpl&) = delete;

  // Moves every pending byte into buffer, then one NUL byte when zero_terminate is set.
  void finalize(bool zero_terminate);
  Outstream stream() { return Outstream(&cache); }

  Buffer buffer;
  OutstreamCache cache;
};

// Writes to a FILE the caller opened and keeps: the stream never closes it.
//
// Must be finalized: finalize reports write failures, the destructor only flushes (it never
// throws, and a failure it meets goes unreported).
// REQUIRES: nothing is written after finalize of a path stream.
class OutstreamFSImpl {
 public:
  // REQUIRES: file is not null.
  explicit OutstreamFSImpl(FILE* file_) : OutstreamFSImpl(file_, false) {}
  ~OutstreamFSImpl() { cache.flush(); }
  OutstreamFSImpl(const OutstreamFSImpl&) = delete;
  OutstreamFSImpl& operator=(const OutstreamFSImpl&) = delete;

  // Writes the pending bytes and flushes the FILE. Throws Error kind 10 (io_failure)
  // "Unable to write: <system text>" when any write of this stream failed or came up short.
  void finalize();
  Outstream stream() { return Outstream(&cache); }

  FILE* file;       // lent here; owned by OutstreamPathImpl until its finalize
  int write_error;  // errno of the first failed write, 0 while all went well
  OutstreamCache cache;

 protected:
  // With owns_file set, a constructor that fails closes file: for streams that took it over.
  OutstreamFSImpl(FILE* file_, bool owns_file);
};

// Writes the file at a path (mode "wb": created or truncated); owns the FILE.
class OutstreamPathImpl : public OutstreamFSImpl {
 public:
  // With make_parents set, missing parent directories are created first. Throws the Error
  // kind 10 of fs::path_t::open_write. When the block cannot be allocated the file, already
  // created or truncated, is closed again before the constructor throws.
  OutstreamPathImpl(fs::path_t target, bool make_parents)
      : OutstreamFSImpl(target.open_write(make_parents), true), path(std::move(target)) {}
  // Takes over a FILE that the caller opened itself (for example without following links),
  // also when the constructor throws; target only names it in failure texts.
  // REQUIRES: opened is not null and open for writing.
  OutstreamPathImpl(fs::path_t target, FILE* opened) : OutstreamFSImpl(opened, true), path(std::move(target)) {}
  // A stream that was never finalized (an error left the caller early) still releases its
  // FILE; what a failed write there lost goes unreported.
  ~OutstreamPathImpl() {
    if (file != nullptr) {
      cache.flush();
      fclose(file);
      file = nullptr;
    }
  }

  // Writes the pending bytes and closes the file. Throws Error kind 10
  // "Unable to write '<path>': <system text>" when a write or the close failed; the file is
  // closed either way.
  void finalize();

  fs::path_t path;
};

// Writes one outbound message of the asynchronous socket layer on a connection: every flush of
// pending bytes queues them as one chunk of the connection's framing (Message::Outbound::
// send_chunk), so a message goes out in chunks of up to kOutstreamBlockSize bytes. The message
// begins at the first flush that has bytes, and only finalize ends it (end mark by the
// framing): a stream on which nothing was written sends nothing at all.
//
// Must be finalized: the destructor queues what is pending but leaves the message unended.
// Nothing is sent before a pass of the loop.
class OutstreamSockImpl {
 public:
  // REQUIRES: connection is not null and stays live (before its on_close) while the stream is
  // used.
  explicit OutstreamSockImpl(SocketASync::Connection* connection_);
  ~OutstreamSockImpl();
  OutstreamSockImpl(const OutstreamSockImpl&) = delete;
  OutstreamSockImpl& operator=(const OutstreamSockImpl&) = delete;

  // Queues the pending bytes, then, when a message was begun, its end mark.
  void finalize();
  Outstream stream() { return Outstream(&cache); }

  SocketASync::Connection* connection;  // lent
  SocketASync::Message::Outbound* outbound;  // owned; null until the first flush with bytes
  OutstreamCache cache;
};

// The C entries: Outstream::write and Outstream::write_len on the stream's write-behind part.
extern "C" void outstream_api_write(OutstreamCache* stream, const char* text);
extern "C" void outstream_api_write_len(OutstreamCache* stream, const void* bytes, uint64_t count);
