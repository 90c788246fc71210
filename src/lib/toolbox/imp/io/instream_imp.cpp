#include "toolbox/instream_imp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "toolbox/basic_types.h"
#include "toolbox/runtime.h"
#include "toolbox/socketio.h"

namespace {

[[noreturn]] void unknown_type() {
  throw Error(Error::unknown_encoding, "Instream is of an unknown type\n");
}

// Copies the smaller of count and left from the front of the bytes and advances past them.
template <typename Byte, typename Count>
int64_t serve(Byte*& from, Count& left, void* destination, uint32_t count) {
  Count copied = count < left ? static_cast<Count>(count) : left;
  if (copied > 0) memcpy(destination, from, copied);
  from += copied;
  left -= copied;
  return static_cast<int64_t>(copied);
}

// Reads the next block of the file. Returns false at the end of the file; a read that yields
// nothing before the end is an error, never a silent end: the caller would take a truncated
// file for a whole one.
bool refill(InstreamFSImpl* stream) {
  if (stream->block == nullptr) {
    stream->block = static_cast<uint8_t*>(malloc(kInstreamFileBlockSize));
    if (stream->block == nullptr) {
      Runtime.error("Out of memory!\n");
      throw "Out of memory!";
    }
  }
  stream->cursor = stream->block;
  errno = 0;
  size_t got = fread(stream->block, 1, kInstreamFileBlockSize, stream->file);
  stream->available = static_cast<uint32_t>(got);
  if (got > 0) return true;
  if (feof(stream->file)) return false;
  throw Error(Error::io_failure, strerror(errno != 0 ? errno : EIO));
}

// Bytes left in a regular file from the stream's position; 0 when the length is not known (a
// pipe, a device, a file that shrank).
uint64_t known_rest(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  off_t at = ftello(file);
  if (at < 0 || info.st_size <= at) return 0;
  return static_cast<uint64_t>(info.st_size - at);
}

// Reads the rest of the file into target in large pieces straight into its block, which is sized
// once from the file's length where that is known (trailer more bytes for what the caller adds
// after) and otherwise grows by doubling.
void read_whole_file(InstreamFSImpl* stream, Buffer* target, uint64_t trailer) {
  if (stream->available > 0) {
    target->append(stream->cursor, stream->available);
    stream->cursor += stream->available;
    stream->available = 0;
  }
  if (feof(stream->file)) return;
  uint64_t expected = known_rest(stream->file);
  bool sized = expected > 0;
  if (sized) target->reserve(expected + trailer);
  for (;;) {
    if (target->room() == 0) {
      if (sized) {
        // Every byte the length announced is in: ask the stream's own small block whether the
        // file grew, rather than doubling the buffer to find its end.
        if (!refill(stream)) return;
        target->append(stream->cursor, stream->available);
        stream->available = 0;
        sized = false;
        continue;
      }
      target->prepare(kInstreamFilePiece);
    }
    uint64_t want = std::min<uint64_t>(target->room(), kInstreamFilePiece);
    errno = 0;
    size_t got = fread(target->prepare(want), 1, want, stream->file);
    target->commit(got);
    if (got < want) {
      if (feof(stream->file)) return;
      throw Error(Error::io_failure, strerror(errno != 0 ? errno : EIO));
    }
  }
}

// Fetches the next chunk of the message into the stream's block. Returns false at the end mark.
bool fetch_chunk(InstreamSockImpl* stream) {
  SocketASync::Message::Inbound* inbound = stream->inbound;
  // Only the chunked framing tells where a message ends; any other read would run into the
  // bytes of the next message.
  if (inbound->connection->encoding != SocketASync::Encoding::chunked) {
    throw Error(Error::unknown_encoding, "Socket has an unknown encoding\n");
  }
  uint32_t size = inbound->recv_chunk(nullptr, 0);
  if (size == 0) {
    stream->ended = true;
    return false;
  }
  // The old block stays the stream's own until the new one stands.
  std::unique_ptr<uint8_t, decltype(&free)> fresh(static_cast<uint8_t*>(malloc(size)), &free);
  if (fresh == nullptr) {
    Runtime.error("Out of memory!\n");
    throw "Out of memory!";
  }
  uint32_t received = inbound->recv_chunk(fresh.get(), size);
  if (received != size) {
    std::string text = "loaded '" + std::to_string(received) + "' but should have consumed '" +
                       std::to_string(size) + "' bytes";
    throw Error(Error::io_failure, text.c_str());
  }
  free(stream->block);
  stream->block = fresh.release();
  stream->cursor = stream->block;
  stream->available = size;
  return true;
}

}  // namespace

int64_t InstreamCache::read_block(void* destination, uint32_t count) {
  switch (type) {
    case stream_tag_memory: {
      auto* stream = static_cast<InstreamMemImpl*>(impl);
      if (stream->remaining == 0) return -1;
      return serve(stream->data, stream->remaining, destination, count);
    }
    case stream_tag_file: {
      auto* stream = static_cast<InstreamFSImpl*>(impl);
      if (stream->available == 0) {
        if (feof(stream->file) || !refill(stream)) return -1;
      }
      return serve(stream->cursor, stream->available, destination, count);
    }
    case stream_tag_sock: {
      auto* stream = static_cast<InstreamSockImpl*>(impl);
      if (stream->available == 0) {
        if (stream->ended || !fetch_chunk(stream)) return -1;
      }
      return serve(stream->cursor, stream->available, destination, count);
    }
    default:
      unknown_type();
  }
}

uint32_t InstreamCache::available_bytes() {
  switch (type) {
    case stream_tag_memory: {
      auto* stream = static_cast<InstreamMemImpl*>(impl);
      // Clamped rather than truncated: a stream of 4 GiB must not look empty.
      return stream->remaining > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(stream->remaining);
    }
    case stream_tag_file: {
      auto* stream = static_cast<InstreamFSImpl*>(impl);
      if (stream->available == 0 && !feof(stream->file)) read_block(nullptr, 0);
      return stream->available;
    }
    case stream_tag_sock: {
      // Looks ahead into the next chunk as the file stream refills its block, so that read
      // takes the whole message.
      auto* stream = static_cast<InstreamSockImpl*>(impl);
      if (stream->available == 0 && !stream->ended) read_block(nullptr, 0);
      return stream->available;
    }
    default:
      unknown_type();
  }
}

bool InstreamCache::read_blocks(Buffer* target) {
  std::unique_ptr<uint8_t[]> scratch;
  uint32_t scratch_size = 0;
  for (;;) {
    uint32_t wanted = available_bytes();
    if (wanted == 0) return true;
    if (wanted > scratch_size) {
      scratch.reset(new uint8_t[wanted]);
      scratch_size = wanted;
    }
    int64_t got = read_block(scratch.get(), wanted);
    if (got <= 0) return false;
    target->append(scratch.get(), static_cast<uint64_t>(got));
  }
}

const char* InstreamCache::read(bool zero_terminate, Buffer* target) {
  if (target == nullptr) target = &buffer;
  switch (type) {
    case stream_tag_memory: {
      auto* stream = static_cast<InstreamMemImpl*>(impl);
      target->append(stream->data, stream->remaining);
      break;
    }
    case stream_tag_file:
      read_whole_file(static_cast<InstreamFSImpl*>(impl), target, zero_terminate ? 1 : 0);
      break;
    case stream_tag_sock:
      if (!read_blocks(target)) return nullptr;
      break;
    default:
      unknown_type();
  }
  if (zero_terminate) target->append("", 1);
  return target->get_unmanaged_array();
}

bool Instream::read_len(void* destination, uint32_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  while (count > 0) {
    int64_t got = cache_->read_block(to, count);
    if (got < 1) return false;
    to += got;
    count -= static_cast<uint32_t>(got);
  }
  return true;
}

extern "C" int64_t instream_api_read_len(InstreamCache* stream, void* destination, uint32_t count) {
  int64_t result = stream->read_block(destination, count);
  return result < 0 ? 0 : result;
}
