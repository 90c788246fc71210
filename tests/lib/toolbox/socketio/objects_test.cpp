// Objects, the debug switch and single-connection operations.
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "socketio_test_util.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, and GCC defines __SANITIZE_ADDRESS__ instead;
// the check below accepts either.
#define TOOLBOX_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TOOLBOX_HAS_ASAN)
// The sanitizer runtime's count; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace SocketASync;
using socketio_test::Peer;
using socketio_test::queue_length;
using socketio_test::run_in_child;

using ObjectsTest = socketio_test::LayerTest;

// Only the exact strings DEBUG and TRACE switch anything on. Lower case, an empty value, a
// trailing space or a trailing newline leave both flags off. TRACE sets verbose as well as info.
// Each case runs in a child with its own value.
TEST_F(ObjectsTest, DebugSwitchAcceptsOnlyTheExactValues) {
  struct Case {
    const char* value;  // null: unset
    const char* banner;
    bool info;
    bool verbose;
  };
  const Case cases[] = {
      {nullptr, "", false, false},
      {"DEBUG", " --- Socket IO debugging enabled ---\n", true, false},
      {"TRACE", " --- Socket IO tracing enabled ---\n", true, true},
      {"debug", "", false, false},
      {"", "", false, false},
      {"DEBUG ", "", false, false},
      {"TRACE\n", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    auto child = run_in_child(c.value, [&] {
      EXPECT_EQ(genv_debug_info, c.info);
      EXPECT_EQ(genv_debug_verbose, c.verbose);
      struct sigaction action;
      // In every case, including unset, the child starts with SIGPIPE ignored.
      sigaction(SIGPIPE, nullptr, &action);
      EXPECT_EQ(action.sa_handler, SIG_IGN);
    });
    EXPECT_EQ(child.status, 0) << child.out;
    EXPECT_EQ(child.out, c.banner);
    EXPECT_EQ(child.err, "");
  }
}

TEST_F(ObjectsTest, EachSendMakesOneBlockAndEmptySendsMakeNone) {
  Connection connection;
  const uint8_t bytes[] = "abcdefg";
  // The zero-length send adds no block, so the queue holds 5 and 7 bytes, and head links to tail.
  Raw::send_raw_block(&connection, bytes, 5);
  Raw::send_raw_block(&connection, bytes, 0);
  Raw::send_raw_block(&connection, bytes, 7);
  ASSERT_EQ(queue_length(&connection), 2u);
  EXPECT_EQ(std::string(connection.send_head->bytes.get_unmanaged_array(), 5), "abcde");
  EXPECT_EQ(connection.send_head->bytes.length(), 5u);
  EXPECT_EQ(connection.send_head->next, connection.send_tail);
  EXPECT_EQ(connection.send_tail->bytes.length(), 7u);
  EXPECT_EQ(connection.send_tail->next, nullptr);

  mark_close(&connection);
  // Once the connection is closing, further sends are dropped and the queue stays at two blocks.
  Raw::send_raw_block(&connection, bytes, 3);
  EXPECT_EQ(queue_length(&connection), 2u);
  EXPECT_TRUE(connection.closing);
}

TEST_F(ObjectsTest, MarkCloseTracesInRedOnlyUnderTrace) {
  for (const char* value : {"DEBUG", "TRACE"}) {
    auto child = run_in_child(value, [] {
      Connection connection;
      connection.name = "web:7";
      mark_close(&connection);
      mark_close(&connection);
      EXPECT_TRUE(connection.closing);
    });
    std::string banner = std::string(" --- Socket IO ") +
                         (value[0] == 'D' ? "debugging" : "tracing") + " enabled ---\n";
    std::string line = "\x1b[31mMark close 'web:7'.\n\x1b[0m";
    // Under DEBUG only the banner appears. Under TRACE each call prints the red line, including
    // the second call on a connection that is already closing.
    EXPECT_EQ(child.out, value[0] == 'D' ? banner : banner + line + line);
  }
}

TEST_F(ObjectsTest, PeerNameIsNumericForInternetPeersAndEmptyOtherwise) {
  int unix_pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, unix_pair), 0);
  Peer a(unix_pair[0]), b(unix_pair[1]);
  Connection over_unix;
  over_unix.fd = a.fd();
  // A Unix-domain peer has no numeric address, so the name is empty, as it is for fd -1 below.
  EXPECT_STREQ(get_peer_name(&over_unix), "");

  Peer server(socket(AF_INET, SOCK_STREAM, 0));
  struct sockaddr_in address = test_support::loopback_address(0);
  ASSERT_EQ(bind(server.fd(), reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server.fd(), 1), 0);
  Peer client = Peer::tcp(socketio_test::bound_port(server.fd()));
  Peer accepted(accept(server.fd(), nullptr, nullptr));
  Connection over_tcp;
  over_tcp.fd = accepted.fd();
  EXPECT_STREQ(get_peer_name(&over_tcp), "127.0.0.1");

  Connection closed;
  closed.fd = -1;
  EXPECT_STREQ(get_peer_name(&closed), "");
}

TEST_F(ObjectsTest, InheritClearsCloseOnExecOnlyDuringTheCall) {
  Peer socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  Connection connection;
  connection.fd = socket_fd.fd();
  int seen_flags = -1;
  int seen_fd = -1;
  connection_inherit(&connection, [&](int32_t fd) {
    seen_fd = fd;
    // Reads the flags inside the callable, while inheritance is in force.
    seen_flags = fcntl(fd, F_GETFD);
  });
  EXPECT_EQ(seen_fd, socket_fd.fd());
  EXPECT_EQ(seen_flags & FD_CLOEXEC, 0);
  // After the call returns, close-on-exec is set again on the descriptor.
  EXPECT_NE(fcntl(socket_fd.fd(), F_GETFD) & FD_CLOEXEC, 0);

  // Also restored when the callable throws.
  EXPECT_THROW(connection_inherit(&connection, [](int32_t) { throw 1; }), int);
  EXPECT_NE(fcntl(socket_fd.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

// Bytes the allocator has handed out and not yet taken back.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(TOOLBOX_HAS_ASAN)
  // The sanitizer replaces malloc, so glibc's own counters would miss these allocations.
  return __sanitizer_get_current_allocated_bytes();
#else
  // Only ordinary chunks are counted. The objects made in these tests are small.
  return mallinfo2().uordblks;
#endif
}

// The framings' receive state belongs to the connection: every chunk is freed with it, and
// freed once (a second free ends the test in the allocator or the sanitizer).
TEST_F(ObjectsTest, ConnectionFreesChunksOfItsEncoderOnce) {
  using Encoding::Chunked::Chunk;
  // First connection: a ready list of two chunks and a half-filled current chunk outside the list.
  // Second: current is the same chunk as ready and must be freed once. Third: zero-terminated
  // collected bytes plus a queued send block.
  auto make_and_destroy = [] {
    {
      auto* connection = new Connection;
      auto* encoder = new Encoding::Chunked::Encoder;
      connection->encoding = Encoding::chunked;
      connection->encoder = encoder;
      encoder->ready = new Chunk(3);
      encoder->ready->next = new Chunk(0);
      encoder->current = new Chunk(10);
      encoder->current->cursor += 4;  // half filled
      encoder->want_header = false;
      delete connection;
    }
    {
      auto* connection = new Connection;
      auto* encoder = new Encoding::Chunked::Encoder;
      connection->encoding = Encoding::chunked;
      connection->encoder = encoder;
      encoder->ready = new Chunk(5);
      encoder->current = encoder->ready;  // completed and handed on
      encoder->want_header = true;
      delete connection;
    }
    {
      auto* connection = new Connection;
      auto* encoder = new Encoding::ZeroTerminated::Encoder;
      encoder->collected.append("abc", 3);
      connection->encoding = Encoding::zero_terminated;
      connection->encoder = encoder;
      const uint8_t bytes[] = "xyz";
      Raw::send_raw_block(connection, bytes, 3);
      delete connection;
    }
  };
  // The first run lets the allocator settle. The second run must leave the heap count unchanged,
  // so every object has been freed.
  make_and_destroy();  // the allocator's first use sets up state of its own
  size_t before = heap_in_use();
  make_and_destroy();
  EXPECT_EQ(heap_in_use(), before);
}

}  // namespace
