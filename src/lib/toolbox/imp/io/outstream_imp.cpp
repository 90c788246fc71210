/*
 * Collects written bytes in one fixed-size block per stream and hands them to the sink chosen by
 * the constructor's tag whenever the block fills or flush is called: a memory buffer, a FILE, or a
 * socket message sent one chunk per block. Each finalize first flushes the block and then
 * completes its sink, by appending a zero, flushing or closing the file, or ending the socket
 * message. File write failures are kept in write_error instead of being thrown, so writing goes on
 * and finalize raises the first recorded cause.
 */
#include "toolbox/outstream_imp.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "toolbox/basic_types.h"
#include "toolbox/check.h"
#include "toolbox/runtime.h"
#include "toolbox/socket_wire.h"
#include "toolbox/socketio.h"

namespace {

uint8_t* allocate_block() {
  auto* block = static_cast<uint8_t*>(malloc(kOutstreamBlockSize));
  if (block == nullptr) {
    Runtime.error("Out of memory!\n");
    throw "Out of memory!";
  }
  return block;
}

void write_to_file(OutstreamFSImpl* stream, const uint8_t* bytes, uint64_t count) {
  TOOLBOX_CHECK(stream->file != nullptr);
  // After a failure the file is already incomplete; finalize reports the first cause.
  if (stream->write_error != 0) return;
  errno = 0;
  // A short count records the failure, with EIO used when fwrite left errno at 0, so write_error
  // is never 0 once a write has failed.
  if (fwrite(bytes, 1, count, stream->file) < count) stream->write_error = errno != 0 ? errno : EIO;
}

[[noreturn]] void write_failed(const std::string& prefix, int error_number) {
  throw Error(Error::io_failure, (prefix + strerror(error_number)).c_str());
}

}  // namespace

OutstreamCache::OutstreamCache(OutstreamMemImpl* stream)
    : type(stream_tag_memory), impl(stream), block(allocate_block()), used(0) {}

OutstreamCache::OutstreamCache(OutstreamFSImpl* stream)
    : type(stream_tag_file), impl(stream), block(allocate_block()), used(0) {}

OutstreamCache::OutstreamCache(OutstreamSockImpl* stream)
    : type(stream_tag_sock), impl(stream), block(allocate_block()), used(0) {}

// Fills the block in pieces and flushes it each time it is full. For example, with 10 bytes of
// room and a count of 25, 10 bytes complete the block, the next pass flushes it, and the other 15
// start the emptied block.
void OutstreamCache::write(const void* bytes, uint64_t count) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    uint64_t room = kOutstreamBlockSize - used;
    if (room == 0) {
      flush();
      continue;
    }
    uint64_t taken = count < room ? count : room;
    memcpy(block + used, from, taken);
    used += taken;
    from += taken;
    count -= taken;
  }
}

void OutstreamCache::flush() {
  // An empty block sends nothing, so a socket stream that never wrote opens no outbound message
  // and finalize has none to end.
  if (used == 0) return;
  switch (type) {
    case stream_tag_memory:
      static_cast<OutstreamMemImpl*>(impl)->buffer.append(block, used);
      break;
    case stream_tag_file:
      write_to_file(static_cast<OutstreamFSImpl*>(impl), block, used);
      break;
    case stream_tag_sock: {
      auto* stream = static_cast<OutstreamSockImpl*>(impl);
      if (stream->outbound == nullptr) {
        stream->outbound = SocketASync::Message::create_outbound(stream->connection);
      }
      static_assert(kOutstreamBlockSize <= UINT32_MAX - SOCKET_FRAME_HEADER_LENGTH,
                    "a block must fit in one chunk");
      stream->outbound->send_chunk(block, static_cast<uint32_t>(used));
      break;
    }
    default:
      // Only the constructors set the tag.
      TOOLBOX_CHECK(!"unknown output stream type");
  }
  used = 0;
}

void Outstream::write(const char* text) { cache_->write(text, strlen(text)); }

void OutstreamMemImpl::finalize(bool zero_terminate) {
  cache.flush();
  if (zero_terminate) buffer.append("", 1);
}

OutstreamFSImpl::OutstreamFSImpl(FILE* file_, bool owns_file) try
    : file(file_), write_error(0), cache(this) {
  TOOLBOX_CHECK(file != nullptr);
} catch (...) {
  // No destructor runs for a stream that was never made, so its FILE is closed here.
  if (owns_file && file_ != nullptr) fclose(file_);
}

void OutstreamFSImpl::finalize() {
  cache.flush();
  errno = 0;
  // An fflush failure is kept only when no earlier write failed, so the first cause is the one
  // thrown.
  if (fflush(file) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
  if (write_error != 0) write_failed("Unable to write: ", write_error);
}

void OutstreamPathImpl::finalize() {
  if (file != nullptr) {
    cache.flush();
    errno = 0;
    if (fclose(file) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
    // Clearing file makes a second finalize skip the close, but it still throws for the recorded
    // error.
    file = nullptr;
  }
  if (write_error != 0) {
    write_failed("Unable to write '" + std::string(path.cstring()) + "': ", write_error);
  }
}

OutstreamSockImpl::OutstreamSockImpl(SocketASync::Connection* connection_)
    : connection(connection_), outbound(nullptr), cache(this) {
  TOOLBOX_CHECK(connection != nullptr);
}

OutstreamSockImpl::~OutstreamSockImpl() {
  cache.flush();
  // An unfinished message is left without its end mark, but its record must not leak.
  delete outbound;
}

void OutstreamSockImpl::finalize() {
  cache.flush();
  if (outbound != nullptr) {
    SocketASync::Message::Outbound* ending = outbound;
    // outbound is cleared before the record is handed on, so the destructor's delete never reaches
    // it.
    outbound = nullptr;
    SocketASync::Message::finalize_outbound(ending);
  }
}

extern "C" void outstream_api_write(OutstreamCache* stream, const char* text) {
  stream->write(text, strlen(text));
}

extern "C" void outstream_api_write_len(OutstreamCache* stream, const void* bytes, uint64_t count) {
  stream->write(bytes, count);
}
