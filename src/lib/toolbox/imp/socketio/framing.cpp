// Message framing on the asynchronous layer's connections: the zero-terminated and chunked
// collectors, inbound and outbound messages, and the blocking read that a delivery pulls its
// chunks with.
#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "toolbox/basic_types.h"
#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {

uint8_t seed_buffer[kReadRoom];

namespace {

const char kConnectionLost[] = "Connection lost when reading a message";

Encoding::ZeroTerminated::Encoder* zero_terminated_encoder(Connection* connection) {
  return static_cast<Encoding::ZeroTerminated::Encoder*>(connection->encoder);
}

Encoding::Chunked::Encoder* chunked_encoder(Connection* connection) {
  return static_cast<Encoding::Chunked::Encoder*>(connection->encoder);
}

// Once a stream is out of step, nothing that follows on it can be told apart from a message.
template <typename Encoder>
void fail_stream(Connection* connection, Encoder* encoder) {
  encoder->failed = true;
  mark_close(connection);
}

// Waits until the connection is readable, for at most its timeout.
void wait_readable(Connection* connection) {
  using Clock = std::chrono::steady_clock;
  const bool limited = connection->timeout > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(connection->timeout);
  fd_set watched;
  FD_ZERO(&watched);
  int highest = 0;
  poll_fd_set(connection->fd, &watched, &highest);
  fd_set readable;
  int ready = select_readable(watched, highest, &readable, limited ? &deadline : nullptr);
  if (ready == 0) {
    throw Error(Error::io_failure, "Timeout expired while waiting for blocking socket read");
  }
  if (ready < 0) throw Error(Error::io_failure, strerror(errno));
}

}  // namespace

uint32_t recv_blocked(Connection* connection, void* destination, uint32_t room) {
  // recv of 0 bytes returns 0, which would read as the peer having closed.
  if (room == 0) return 0;
  for (;;) {
    ssize_t count = retry_eintr([&] { return recv(connection->fd, destination, room, 0); });
    if (count > 0) return static_cast<uint32_t>(count);
    if (count == 0) {
      mark_close(connection);
      throw Error(Error::io_failure, kConnectionLost);
    }
    int error_number = errno;
    if (inspect_error("recv_blocked", connection, error_number)) {
      throw Error(Error::io_failure, strerror(error_number));
    }
    wait_readable(connection);
  }
}

namespace Encoding {

namespace {

// Gives connection a new encoder of the framing kind, whose collector takes its input.
template <typename Encoder, typename Callback>
void install_encoder(Connection* connection, uint32_t kind, Callback callback,
                     RawReceiver collector) {
  auto* encoder = new Encoder;
  encoder->callback = callback;
  connection->encoder = encoder;
  connection->encoding = kind;
  Raw::register_raw_receiver(connection, collector);
}

}  // namespace

namespace ZeroTerminated {

void create_encoding(Connection* connection, MessageCallback callback) {
  // The destructor frees the encoder by kind: a second framing would be freed as the wrong one.
  TOOLBOX_CHECK(connection->encoding == Encoding::none);
  TOOLBOX_CHECK(callback != nullptr);
  install_encoder<Encoder>(connection, Encoding::zero_terminated, callback, collect);
}

namespace {

// Hands the collected message to the callback and empties the collector, also when the callback
// throws. more_input: bytes of the batch follow that message.
void deliver(Connection* connection, Encoder* encoder, bool more_input) {
  struct Emptied {
    Connection* connection;
    Encoder* encoder;
    bool more_input;
    bool returned = false;
    ~Emptied() {
      encoder->collected.release();
      // The rest of the batch is lost with the exception: the stream is out of step.
      if (!returned && more_input) fail_stream(connection, encoder);
    }
  } emptied{connection, encoder, more_input};
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::green, "Collected message on '%s' [%llu].\n", connection->name.c_str(),
                static_cast<unsigned long long>(encoder->collected.length()));
  }
  encoder->callback(&encoder->collected, connection->context, connection);
  emptied.returned = true;
}

}  // namespace

void collect(const uint8_t* data, uint32_t length, void*, Connection* connection) {
  Encoder* encoder = zero_terminated_encoder(connection);
  const uint8_t* at = data;
  const uint8_t* end = data + length;
  while (at < end && !encoder->failed) {
    const auto* zero = static_cast<const uint8_t*>(memchr(at, 0, static_cast<size_t>(end - at)));
    const uint8_t* run_end = zero != nullptr ? zero : end;
    uint64_t run = static_cast<uint64_t>(run_end - at);
    if (encoder->collected.length() + run > receive_limit) {
      Runtime.error("Message on '%s' is beyond the limit of %u bytes!\n", connection->name.c_str(),
                    receive_limit);
      encoder->collected.release();
      fail_stream(connection, encoder);
      return;
    }
    try {
      encoder->collected.append(at, run);
    } catch (...) {
      fail_stream(connection, encoder);
      throw;
    }
    if (zero == nullptr) return;
    at = zero + 1;
    deliver(connection, encoder, at < end);
  }
}

}  // namespace ZeroTerminated

namespace Chunked {

void create_encoding(Connection* connection, MessageCallback callback) {
  TOOLBOX_CHECK(connection->encoding == Encoding::none);
  TOOLBOX_CHECK(callback != nullptr);
  install_encoder<Encoder>(connection, Encoding::chunked, callback, collect);
}

namespace {

bool is_full(const Chunk* chunk) {
  return static_cast<uint32_t>(chunk->cursor - chunk->data) == chunk->size;
}

// Starts the chunk whose header is complete. False when the stream failed.
bool begin_chunk(Connection* connection, Encoder* encoder) {
  uint32_t size = toolbox_imp::get_be32(encoder->header);
  if (size > receive_limit) {
    Runtime.error("Chunk of %u bytes on '%s' is beyond the limit of %u bytes!\n", size,
                  connection->name.c_str(), receive_limit);
    fail_stream(connection, encoder);
    return false;
  }
  auto chunk = std::make_unique<Chunk>(size);
  if (size > 0 && chunk->data == nullptr) {
    fail_stream(connection, encoder);
    Runtime.error("Out of memory!\n");
    throw "Out of memory!";
  }
  encoder->current = chunk.release();
  encoder->want_header = false;
  return true;
}

// Queues the complete chunks of the batch at the end of ready.
void queue(const uint8_t* data, uint32_t length, Connection* connection, Encoder* encoder) {
  Chunk** tail = &encoder->ready;
  while (*tail != nullptr) tail = &(*tail)->next;
  while (length > 0) {
    if (encoder->want_header) {
      while (length > 0 && encoder->header_count < SOCKET_FRAME_HEADER_LENGTH) {
        encoder->header[encoder->header_count++] = *data++;
        --length;
      }
      if (encoder->header_count < SOCKET_FRAME_HEADER_LENGTH) return;
      if (!begin_chunk(connection, encoder)) return;
    } else {
      Chunk* current = encoder->current;
      uint32_t lacking = current->size - static_cast<uint32_t>(current->cursor - current->data);
      uint32_t taken = std::min(lacking, length);
      memcpy(current->cursor, data, taken);
      current->cursor += taken;
      data += taken;
      length -= taken;
    }
    if (!encoder->want_header && is_full(encoder->current)) {
      *tail = encoder->current;
      tail = &encoder->current->next;
      encoder->want_header = true;
      encoder->header_count = 0;
    }
  }
}

// One delivery. An exception of the callback ends it with the connection marked closing.
void deliver(Connection* connection, Encoder* encoder) {
  struct Delivery {
    Connection* connection;
    Encoder* encoder;
    Message::Inbound* inbound = nullptr;
    bool returned = false;
    ~Delivery() {
      if (inbound != nullptr) Message::finalize_inbound(inbound);
      encoder->streaming = false;
      if (!returned) fail_stream(connection, encoder);
    }
  };
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::yellow, "Connection '%s' new chunked message.\n",
                connection->name.c_str());
  }
  encoder->streaming = true;
  encoder->taken = false;
  Delivery delivery{connection, encoder};
  delivery.inbound = Message::create_inbound(connection);
  encoder->callback(connection->context, delivery.inbound);
  delivery.returned = true;
}

}  // namespace

void collect(const uint8_t* data, uint32_t length, void*, Connection* connection) {
  Encoder* encoder = chunked_encoder(connection);
  if (encoder->failed) return;
  queue(data, length, connection, encoder);
  // Inside a delivery (from recv_chunk) the bytes are only queued.
  while (!encoder->streaming && encoder->ready != nullptr) {
    deliver(connection, encoder);
    // The callback left its first chunk where it was: delivering it again at once would never end.
    if (!encoder->taken) break;
  }
}

}  // namespace Chunked
}  // namespace Encoding

namespace Message {

Inbound* create_inbound(Connection* connection) {
  auto* inbound = new Inbound;
  inbound->connection = connection;
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::cyan, "Creating inbound message on '%s'.\n", connection->name.c_str());
  }
  return inbound;
}

void finalize_inbound(Inbound* inbound) {
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::cyan, "Finalized inbound message on '%s'.\n",
                inbound->connection->name.c_str());
  }
  delete inbound;
}

uint32_t Inbound::recv_chunk(void* destination, uint32_t room) {
  if (connection->encoding < Encoding::chunked) return recv_blocked(connection, destination, room);
  if (connection->encoding > Encoding::chunked) {
    throw Error(Error::unknown_encoding, "Socket has an unknown encoding\n");
  }
  Encoding::Chunked::Encoder* encoder = chunked_encoder(connection);
  if (!encoder->streaming) {
    Runtime.error("Receive chunk called, but we are not a stream!\n");
    return 0;
  }
  while (encoder->ready == nullptr) {
    // The rest of this message can never arrive.
    if (encoder->failed) throw Error(Error::io_failure, kConnectionLost);
    uint32_t count = recv_blocked(connection, seed_buffer, sizeof seed_buffer);
    Encoding::Chunked::collect(seed_buffer, count, nullptr, connection);
  }
  Encoding::Chunked::Chunk* first = encoder->ready;
  if (room < first->size) return first->size;
  std::unique_ptr<Encoding::Chunked::Chunk> owner(first);
  encoder->ready = first->next;
  encoder->taken = true;
  if (first->size > 0) memcpy(destination, first->data, first->size);
  return first->size;
}

Outbound* create_outbound(Connection* connection) {
  auto* outbound = new Outbound;
  outbound->connection = connection;
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::cyan, "Creating outbound message on '%s'.\n", connection->name.c_str());
  }
  return outbound;
}

void Outbound::send_chunk(const void* bytes, uint32_t length) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  switch (connection->encoding) {
    case Encoding::none:
    case Encoding::zero_terminated:
      Raw::send_raw_block(connection, data, length);
      break;
    case Encoding::chunked: {
      TOOLBOX_CHECK(length <= UINT32_MAX - SOCKET_FRAME_HEADER_LENGTH);
      // An empty chunk is the end mark: only finalize_outbound sends it.
      if (length == 0 || connection->closing) return;
      uint8_t header[SOCKET_FRAME_HEADER_LENGTH];
      toolbox_imp::put_be32(header, length);
      Buffer chunk(uint64_t{length} + SOCKET_FRAME_HEADER_LENGTH);
      chunk.append(header, sizeof header);
      chunk.append(data, length);
      Raw::send_raw_block(connection, reinterpret_cast<const uint8_t*>(chunk.get_unmanaged_array()),
                          length + SOCKET_FRAME_HEADER_LENGTH);
      break;
    }
    default:
      break;
  }
}

void finalize_outbound(Outbound* outbound) {
  std::unique_ptr<Outbound> owner(outbound);
  Connection* connection = outbound->connection;
  if (connection->encoding == Encoding::zero_terminated) {
    Raw::send_raw_block(connection, toolbox_imp::kZeroTerminatedEndMark,
                        sizeof toolbox_imp::kZeroTerminatedEndMark);
  } else if (connection->encoding == Encoding::chunked) {
    Raw::send_raw_block(connection, toolbox_imp::kChunkEndMark,
                        sizeof toolbox_imp::kChunkEndMark);
  }
  if (genv_debug_verbose) {
    Runtime.log(RuntimeCore::cyan, "Finalized outbound message on '%s'.\n",
                connection->name.c_str());
  }
}

}  // namespace Message
}  // namespace SocketASync
