/*
 * Wraps one end of a stream socketpair in a Connection, while the test keeps the other end as a
 * Peer. Bytes reach the connection's receiver in two ways: feed passes them in directly, and pump
 * drains whatever the peer wrote. Harness installs a zero-terminated or chunked encoding whose
 * callbacks store decoded messages in a Recorder through the connection context. The chunk helpers
 * build wire bytes by hand, and expect_error checks both the type and the text of a thrown Error.
 */
#include "framing_harness.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace socketio_test {

using namespace SocketASync;

PairConnection::PairConnection(const char* name) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  // Only the connection's end is non-blocking, so pump's reads return at once; the peer's end
  // keeps its default mode.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  connection = new Connection;
  connection->fd = fds[0];
  connection->name = name;
  // A blocking read without a limit would hang a failing test until its alarm.
  connection->timeout = 30;
  peer = Peer(fds[1]);
}

PairConnection::~PairConnection() {
  sock_close(connection->fd);
  delete connection;
}

void PairConnection::feed(const std::string& bytes) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  // The receiver takes a mutable byte pointer, so it gets a vector copy rather than the string's
  // own storage.
  connection->receiver(copy.data(), static_cast<uint32_t>(copy.size()), nullptr, connection);
}

void PairConnection::pump() {
  uint8_t batch[4096];
  // Rechecking closing before each read stops feeding a connection that its receiver has just
  // closed; a zero or negative recv (no data, peer closed, error) also ends the loop.
  while (!connection->closing) {
    ssize_t n = recv(connection->fd, batch, sizeof batch, MSG_DONTWAIT);
    if (n <= 0) return;
    connection->receiver(batch, static_cast<uint32_t>(n), nullptr, connection);
  }
}

std::vector<std::string> PairConnection::queued() const {
  std::vector<std::string> blocks;
  // Walks the send queue from send_head and copies each block's bytes, so the snapshot stays valid
  // after the queue changes.
  for (Block* block = connection->send_head; block != nullptr; block = block->next) {
    blocks.emplace_back(block->bytes.get_unmanaged_array(), block->bytes.length());
  }
  return blocks;
}

void record_message(Buffer* message, void* context, Connection*) {
  auto* recorder = static_cast<Recorder*>(context);
  recorder->messages.emplace_back(message->get_unmanaged_array(), message->length());
  if (recorder->on_buffer) recorder->on_buffer(message);
}

void record_inbound(void* context, Message::Inbound* inbound) {
  auto* recorder = static_cast<Recorder*>(context);
  ++recorder->deliveries;
  // A test-supplied on_inbound takes over reading completely; deliveries is still counted.
  if (recorder->on_inbound) {
    recorder->on_inbound(inbound);
    return;
  }
  recorder->chunked.emplace_back();
  read_chunks(inbound, &recorder->chunked.back());
}

Harness::Harness(uint32_t framing, const char* name) : pair(name) {
  pair.connection->context = &recorder;
  // Any other framing value installs no encoding, and zero_terminated() and chunked() then cast
  // whatever encoder is present.
  if (framing == Encoding::zero_terminated) {
    Encoding::ZeroTerminated::create_encoding(pair.connection, record_message);
  } else if (framing == Encoding::chunked) {
    Encoding::Chunked::create_encoding(pair.connection, record_inbound);
  }
}

Encoding::ZeroTerminated::Encoder* Harness::zero_terminated() {
  return static_cast<Encoding::ZeroTerminated::Encoder*>(pair.connection->encoder);
}

Encoding::Chunked::Encoder* Harness::chunked() {
  return static_cast<Encoding::Chunked::Encoder*>(pair.connection->encoder);
}

void read_chunks(Message::Inbound* inbound, std::vector<std::string>* chunks) {
  for (;;) {
    // Probes the next chunk's size without copying anything; a zero answer ends the message.
    uint32_t size = inbound->recv_chunk(nullptr, 0);
    if (size == 0) return;
    std::string payload(size, '\0');
    EXPECT_EQ(inbound->recv_chunk(payload.data(), size), size);
    chunks->push_back(payload);
  }
}

// Four-byte big-endian length, for example 258 gives bytes 0, 0, 1, 2.
std::string chunk_header(uint32_t size) {
  std::string bytes;
  bytes += static_cast<char>(size >> 24);
  bytes += static_cast<char>(size >> 16);
  bytes += static_cast<char>(size >> 8);
  bytes += static_cast<char>(size);
  return bytes;
}

std::string chunk(const std::string& payload) {
  return chunk_header(static_cast<uint32_t>(payload.size())) + payload;
}

// Same bytes as chunk_header(0), which closes a chunked message.
std::string end_mark() { return std::string(4, '\0'); }

// Exceptions that are not Error escape and fail the test on their own.
void expect_error(const std::function<void()>& call, Error::Type type, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no Error thrown, expected \"" << text << "\"";
  } catch (const Error& error) {
    EXPECT_EQ(error.type, type);
    EXPECT_EQ(std::string(error.message), text);
  }
}

}  // namespace socketio_test
