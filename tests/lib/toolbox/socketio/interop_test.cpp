// The layer's framings speak the wire formats of the toolbox's blocking socket streams: a
// blocking client writes a message, a listener of the layer echoes it through the
// socket-message streams, and the blocking client reads the echo.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "toolbox/instream_imp.h"
#include "toolbox/outstream_imp.h"
#include "toolbox/socket.h"

#include "socketio_test_util.h"

namespace {

using namespace SocketASync;
using socketio_test::bound_port;
using socketio_test::LayerTest;

class InteropTest : public LayerTest {};

void echo_chunked(void*, Message::Inbound* inbound) {
  InstreamSockImpl input(inbound);
  Buffer message(false, input.stream());
  OutstreamSockImpl output(inbound->connection);
  output.stream().write_len(message.get_unmanaged_array(), message.length());
  output.finalize();
}

void echo_zero_terminated(Buffer* message, void*, Connection* connection) {
  OutstreamSockImpl output(connection);
  output.stream().write_len(message->get_unmanaged_array(), message->length());
  output.finalize();
}

Listener* echo_listener(uint32_t framing) {
  return create_listener(
      "127.0.0.1", "0", "echo", nullptr,
      [framing](void*, Connection* connection) -> void* {
        // A delivery waits for the rest of its message in a blocking read.
        set_timeout(connection, 30);
        if (framing == Encoding::chunked) {
          Encoding::Chunked::create_encoding(connection, echo_chunked);
        } else {
          Encoding::ZeroTerminated::create_encoding(connection, echo_zero_terminated);
        }
        return nullptr;
      },
      nullptr);
}

// Runs the blocking side on a thread of its own while this thread runs the loop.
void run_with_loop(const std::function<void()>& blocking_side) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    blocking_side();
    done = true;
  });
  while (!done) SocketASync::poll(10);
  thread.join();
}

// A blocking client of the toolbox's socket API connected to port on loopback.
socket_t connect_blocking(uint16_t port) {
  socket_address_t address;
  EXPECT_EQ(socket_address_tcp("127.0.0.1", std::to_string(port).c_str(), &address), 0);
  socket_t client;
  EXPECT_EQ(socket_open(&address, 0, 1, &client), 0) << socket_strerror(nullptr);
  return client;
}

std::string random_bytes(size_t size, bool without_zero, std::mt19937* random) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>((*random)());
    if (without_zero && byte == 0) byte = 'z';
  }
  return bytes;
}

TEST_F(InteropTest, ChunkedMessagesFromABlockingWriterEchoBackToABlockingReader) {
  Listener* listener = echo_listener(Encoding::chunked);
  ASSERT_NE(listener, nullptr);
  std::mt19937 random(11);
  const std::vector<std::string> messages = {
      "x", "0123456789", random_bytes(5000, false, &random),
      random_bytes(kOutstreamBlockSize + 3, false, &random)};
  uint16_t port = bound_port(listener->fd);
  run_with_loop([&] {
    socket_t client = connect_blocking(port);
    for (const std::string& message : messages) {
      ostream_t* writer = socket_ostream_chunked(&client);
      // Several chunks for the larger messages.
      for (size_t at = 0; at < message.size(); at += 65536) {
        uint64_t piece = std::min<size_t>(65536, message.size() - at);
        EXPECT_EQ(writer->write_len(writer, message.data() + at, piece), piece);
      }
      writer->finalize(writer);
      free(writer);
      istream_t* reader = socket_istream_chunked(&client);
      ASSERT_NE(reader, nullptr) << socket_strerror(&client);
      std::string echo(message.size() + 1, '\0');
      echo.resize(reader->read_len(reader, echo.data(), echo.size()));
      reader->finalize(reader);
      free(reader);
      EXPECT_TRUE(echo == message) << "echo of " << echo.size() << " bytes for "
                                   << message.size();
    }
    socket_close(&client);
  });
}

TEST_F(InteropTest, ZeroTerminatedMessagesFromABlockingWriterEchoBack) {
  Listener* listener = echo_listener(Encoding::zero_terminated);
  ASSERT_NE(listener, nullptr);
  std::mt19937 random(13);
  const std::vector<std::string> messages = {"x", "hello world", random_bytes(5000, true, &random),
                                             random_bytes(300000, true, &random)};
  uint16_t port = bound_port(listener->fd);
  run_with_loop([&] {
    socket_t client = connect_blocking(port);
    for (const std::string& message : messages) {
      ostream_t* writer = socket_ostream_zeroterm(&client);
      EXPECT_EQ(writer->write_len(writer, message.data(), message.size()), message.size());
      writer->finalize(writer);
      free(writer);
      // The toolbox has no zero-terminated reader: read up to the 0 byte.
      std::string echo;
      char piece[65536];
      while (echo.find('\0') == std::string::npos) {
        uint64_t room = sizeof piece;
        if (socket_raw_recv(&client, piece, &room) != 0 || room == 0) break;
        echo.append(piece, room);
      }
      EXPECT_TRUE(echo == message + '\0') << "echo of " << echo.size() << " bytes for "
                                          << message.size();
    }
    socket_close(&client);
  });
}

}  // namespace
