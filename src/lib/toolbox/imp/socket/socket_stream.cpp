#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "toolbox/check.h"
#include "toolbox/imp/socket/socket_internal.h"
#include "toolbox/socket.h"

using socket_imp::get_be32;
using socket_imp::put_be32;

namespace {

constexpr uint64_t kWriterBuffer = 4096;
constexpr uint64_t kRelayPiece = 4096;
// A chunk header holds 32 bits; longer writes become several chunks.
constexpr uint64_t kMaxChunk = UINT32_MAX;
// Bounds one system call; the loops around it move the rest.
constexpr uint64_t kMaxTransfer = 1u << 30;

// The chunk's bytes go straight into the caller's buffer, so a header that announces more
// than ever arrives costs no memory.
struct ChunkedReader {
  istream_t base;
  socket_t* socket;
  uint64_t remaining;  // bytes of the current chunk not yet handed out
  int32_t eof;         // set once the end mark has been read
};

struct SocketWriter {
  ostream_t base;
  socket_t* socket;
  uint8_t buf[kWriterBuffer];
  uint64_t used;
  // The chunked writer's copy of a cut chunk's bytes that buf could not hold; they leave right
  // after buf and before anything later. Null when none.
  uint8_t* rest;
  uint64_t rest_length;
  uint64_t rest_sent;
  int32_t broken;  // a cut chunk's rest could not be kept: anything sent later would be misread
};

uint8_t blob[kRelayPiece];

ChunkedReader* reader_of(istream_t* stream) { return reinterpret_cast<ChunkedReader*>(stream); }
SocketWriter* writer_of(ostream_t* stream) { return reinterpret_cast<SocketWriter*>(stream); }

// Reads the next chunk header: sets eof for the end mark, else the chunk's length.
int read_chunk_header(ChunkedReader* self) {
  uint8_t header[SOCKET_FRAME_HEADER_LENGTH];
  if (socket_imp::socket__recv(self->socket, header, sizeof header, nullptr) != 0) return -1;
  self->remaining = get_be32(header);
  if (self->remaining == 0) self->eof = 1;
  return 0;
}

uint64_t socket_istream_chunked__read_len(istream_t* stream, void* buffer, uint64_t length) {
  ChunkedReader* self = reader_of(stream);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t copied = 0;
  while (copied < length && !self->eof) {
    if (self->remaining == 0) {
      if (read_chunk_header(self) != 0) break;
      continue;
    }
    uint64_t want = length - copied;
    if (want > self->remaining) want = self->remaining;
    uint64_t got = 0;
    int result = socket_imp::socket__recv(self->socket, out + copied, want, &got);
    // What did arrive is stream data in order; counting it keeps the reader in step.
    copied += got;
    self->remaining -= got;
    if (result != 0) break;
  }
  return copied;
}

int socket_istream_chunked__finalize(istream_t* stream) {
  ChunkedReader* self = reader_of(stream);
  if (self->socket->reader == stream) self->socket->reader = nullptr;
  return 0;
}

// Sends what waits in buf. After a failure buf keeps the bytes that did not go out; *sent (when
// not null) counts those that did.
int flush_writer(SocketWriter* self, uint64_t* sent = nullptr) {
  uint64_t done = 0;
  int result = socket_imp::socket__send_all(self->socket, self->buf, self->used, &done);
  memmove(self->buf, self->buf + done, self->used - done);
  self->used -= done;
  if (sent != nullptr) *sent = done;
  return result;
}

void drop_rest(SocketWriter* self) {
  free(self->rest);
  self->rest = nullptr;
  self->rest_length = 0;
  self->rest_sent = 0;
}

// Sends everything that waits, buf first; what does not go out stays queued in order.
int send_queued(SocketWriter* self) {
  if (flush_writer(self) != 0) return -1;
  if (self->rest == nullptr) return 0;
  uint64_t sent = 0;
  int result = socket_imp::socket__send_all(self->socket, self->rest + self->rest_sent,
                                            self->rest_length - self->rest_sent, &sent);
  self->rest_sent += sent;
  if (result == 0) drop_rest(self);
  return result;
}

// Flush for a zero-terminated write in progress. *earlier counts the bytes at the front of buf
// that earlier writes left there; they were reported as written, so they stay queued whatever
// happens. A failed write reports a short count and its caller resumes from that count, so the
// write's own bytes that did not go out leave buf: sent later, they would arrive twice.
int flush_for_write(SocketWriter* self, uint64_t* earlier, uint64_t* sent) {
  int result = flush_writer(self, sent);
  *earlier = *earlier > *sent ? *earlier - *sent : 0;
  if (result != 0) self->used = *earlier;
  return result;
}

// The zero-terminated writer's copy through buf, sending each full buffer. *taken counts the
// bytes of data that were sent or wait in buf for a later send; after a failed send only those
// that went out count, so a failed send never reads as written.
int append_to_writer(SocketWriter* self, const uint8_t* data, uint64_t length, uint64_t* earlier,
                     uint64_t* taken) {
  while (length > 0) {
    uint64_t piece = kWriterBuffer - self->used;
    if (piece > length) piece = length;
    uint64_t before = self->used;
    memcpy(self->buf + before, data, piece);
    self->used += piece;
    data += piece;
    length -= piece;
    uint64_t sent = 0;
    if (self->used == kWriterBuffer && flush_for_write(self, earlier, &sent) != 0) {
      // buf is sent from its start: the piece's bytes follow the ones that were waiting.
      *taken += sent > before ? sent - before : 0;
      return -1;
    }
    *taken += piece;
  }
  return 0;
}

// Puts one chunk through buf, sending each full buffer. Once a byte of the chunk is on the wire
// the reader takes the next bytes as its rest, so after a failed send the rest stays queued and
// the chunk counts: 1. What buf cannot hold is copied, as the caller's data may go once the
// write returns. After a failed send that put out none of the chunk, its bytes leave buf and
// those of earlier writes stay: -1. Otherwise 0.
int put_chunk(SocketWriter* self, const uint8_t* data, uint64_t length) {
  uint64_t before = self->used;  // bytes ahead of the chunk that have not gone out yet
  bool started = false;          // a byte of the chunk went out
  uint64_t sent = 0;
  if (kWriterBuffer - self->used < SOCKET_FRAME_HEADER_LENGTH) {
    if (flush_writer(self, &sent) != 0) return -1;
    before = 0;
  }
  put_be32(self->buf + self->used, static_cast<uint32_t>(length));
  self->used += SOCKET_FRAME_HEADER_LENGTH;
  while (length > 0) {
    uint64_t piece = kWriterBuffer - self->used;
    if (piece > length) piece = length;
    memcpy(self->buf + self->used, data, piece);
    self->used += piece;
    data += piece;
    length -= piece;
    if (self->used < kWriterBuffer) break;
    if (flush_writer(self, &sent) == 0) {
      before = 0;
      started = true;
      continue;
    }
    if (!started && sent <= before) {
      self->used = before - sent;
      return -1;
    }
    if (length == 0) return 1;
    self->rest = static_cast<uint8_t*>(malloc(length));
    if (self->rest == nullptr) {
      self->broken = 1;
      socket_imp::fail(self->socket, ENOMEM);
      return -1;
    }
    memcpy(self->rest, data, length);
    self->rest_length = length;
    return 1;
  }
  return 0;
}

uint64_t socket_ostream_chunked__write_len(ostream_t* stream, const void* data, uint64_t length) {
  SocketWriter* self = writer_of(stream);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (length == 0) return 0;
  if (self->broken) {
    socket_imp::fail(self->socket, ENOMEM);
    return 0;
  }
  if (self->rest != nullptr && send_queued(self) != 0) return 0;
  uint64_t taken = 0;
  while (taken < length) {
    uint64_t chunk = length - taken > kMaxChunk ? kMaxChunk : length - taken;
    int result = put_chunk(self, bytes + taken, chunk);
    if (result < 0) break;
    taken += chunk;
    if (result > 0) break;
  }
  return taken;
}

// Sends what waits, then the end mark. A failure stops the sequence; what was still queued is
// dropped, so the reader meets a stream cut short, never a false end.
int finish_writer(ostream_t* stream, const uint8_t* end_mark, uint64_t end_mark_length) {
  SocketWriter* self = writer_of(stream);
  if (self->socket->writer == stream) self->socket->writer = nullptr;
  int result = self->broken ? socket_imp::fail(self->socket, ENOMEM) : send_queued(self);
  drop_rest(self);
  if (result != 0) return -1;
  return socket_imp::socket__send_all(self->socket, end_mark, end_mark_length, nullptr);
}

int socket_ostream_chunked__finalize(ostream_t* stream) {
  return finish_writer(stream, toolbox_imp::kChunkEndMark, sizeof toolbox_imp::kChunkEndMark);
}

uint64_t socket_ostream_zeroterm__write_len(ostream_t* stream, const void* data,
                                            uint64_t length) {
  SocketWriter* self = writer_of(stream);
  uint64_t earlier = self->used;
  uint64_t taken = 0;
  if (length == 0) return 0;
  // A 0 byte would end the message at the receiver and turn the rest into a new one.
  if (memchr(data, 0, length) != nullptr) {
    socket_imp::fail(self->socket, EINVAL);
    return 0;
  }
  append_to_writer(self, static_cast<const uint8_t*>(data), length, &earlier, &taken);
  return taken;
}

int socket_ostream_zeroterm__finalize(ostream_t* stream) {
  return finish_writer(stream, toolbox_imp::kZeroTerminatedEndMark,
                       sizeof toolbox_imp::kZeroTerminatedEndMark);
}

ostream_t* create_writer(socket_t* socket, uint64_t (*write_len)(ostream_t*, const void*, uint64_t),
                         int (*finalize)(ostream_t*)) {
  TOOLBOX_CHECK(socket != nullptr);
  if (socket->writer != nullptr) return nullptr;
  SocketWriter* self = static_cast<SocketWriter*>(malloc(sizeof(SocketWriter)));
  if (self == nullptr) return nullptr;
  self->base.write_len = write_len;
  self->base.finalize = finalize;
  self->socket = socket;
  self->used = 0;
  self->rest = nullptr;
  self->rest_length = 0;
  self->rest_sent = 0;
  self->broken = 0;
  socket->writer = &self->base;
  return &self->base;
}

}  // namespace

namespace socket_imp {

int socket__recv(socket_t* socket, void* buffer, uint64_t length, uint64_t* received) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t got = 0;
  int error_number = 0;
  if (socket->fd < 0) error_number = EINVAL;
  while (error_number == 0 && got < length) {
    uint64_t room = length - got;
    if (room > kMaxTransfer) room = kMaxTransfer;
    ssize_t count = retry_eintr([&] { return recv(socket->fd, out + got, room, 0); });
    if (count < 0) {
      error_number = errno;
    } else if (count == 0) {
      socket_close(socket);
      error_number = ENOTCONN;
    } else {
      got += static_cast<uint64_t>(count);
    }
  }
  if (received != nullptr) *received = got;
  return error_number != 0 ? fail(socket, error_number) : 0;
}

int socket__send_all(socket_t* socket, const void* data, uint64_t length, uint64_t* sent) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  int error_number = 0;
  if (socket->fd < 0) error_number = EINVAL;
  while (error_number == 0 && done < length) {
    uint64_t piece = length - done;
    if (piece > kMaxTransfer) piece = kMaxTransfer;
    ssize_t count = retry_eintr([&] { return send(socket->fd, in + done, piece, MSG_NOSIGNAL); });
    if (count < 0) {
      error_number = errno;
    } else {
      done += static_cast<uint64_t>(count);
    }
  }
  if (sent != nullptr) *sent = done;
  return error_number != 0 ? fail(socket, error_number) : 0;
}

}  // namespace socket_imp

extern "C" {

istream_t* socket_istream_chunked(socket_t* socket) {
  TOOLBOX_CHECK(socket != nullptr);
  if (socket->reader != nullptr) return nullptr;
  ChunkedReader* self = static_cast<ChunkedReader*>(malloc(sizeof(ChunkedReader)));
  if (self == nullptr) return nullptr;
  self->base.read_len = socket_istream_chunked__read_len;
  self->base.seek_pos = nullptr;
  self->base.finalize = socket_istream_chunked__finalize;
  self->socket = socket;
  self->remaining = 0;
  self->eof = 0;
  if (read_chunk_header(self) != 0) {
    free(self);
    return nullptr;
  }
  socket->reader = &self->base;
  return &self->base;
}

ostream_t* socket_ostream_chunked(socket_t* socket) {
  return create_writer(socket, socket_ostream_chunked__write_len, socket_ostream_chunked__finalize);
}

ostream_t* socket_ostream_zeroterm(socket_t* socket) {
  return create_writer(socket, socket_ostream_zeroterm__write_len,
                       socket_ostream_zeroterm__finalize);
}

int socket_stream_attach_chunked(socket_t* source, socket_t* destination) {
  TOOLBOX_CHECK(source != nullptr && destination != nullptr);
  uint8_t header[SOCKET_FRAME_HEADER_LENGTH];
  for (;;) {
    if (socket_imp::socket__recv(source, header, sizeof header, nullptr) != 0) return -1;
    if (socket_imp::socket__send_all(destination, header, sizeof header, nullptr) != 0) return -1;
    uint64_t left = get_be32(header);
    if (left == 0) return 0;
    while (left > 0) {
      uint64_t piece = left > kRelayPiece ? kRelayPiece : left;
      if (socket_imp::socket__recv(source, blob, piece, nullptr) != 0) return -1;
      if (socket_imp::socket__send_all(destination, blob, piece, nullptr) != 0) return -1;
      left -= piece;
    }
  }
}

}  // extern "C"
