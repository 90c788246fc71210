// The select loop: adoption, building the sets, reading, writing, accepting, closing, flush.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolbox/basic_types.h"
#include "toolbox/retry_eintr.h"
#include "toolbox/socketio_diagnostics.h"

#include "socketio_test_util.h"
#include "support/probes.h"
#include "support/subprocess.h"

namespace {

using namespace SocketASync;
using socketio_test::bound_port;
using socketio_test::Capture;
using socketio_test::pass_until;
using socketio_test::Peer;
using socketio_test::queue_length;
using socketio_test::run_in_child;
using test_support::TempDir;

const uint8_t* bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// A listener whose accepted connections are recorded; it remembers who was closed, in order,
// and can be given a receiver for new connections. It listens on loopback TCP, or on a
// Unix-domain socket in a directory of its own.
class Server {
 public:
  explicit Server(const char* name = "srv", int family = AF_INET) : family_(family) {
    AcceptCallback on_accept = [this](void* context, Connection* c) -> void* {
      EXPECT_EQ(context, this);
      EXPECT_EQ(c->context, nullptr);
      accepted.push_back(c);
      if (receiver) Raw::register_raw_receiver(c, receiver);
      return this;
    };
    CloseCallback on_close = [this](void* context, Connection* c) {
      EXPECT_EQ(context, this);
      closed.push_back(c->name);
    };
    if (family_ == AF_UNIX) {
      path_ = dir_.emplace().file(name);
      listener = create_listener(path_.c_str(), this, on_accept, on_close);
      return;
    }
    listener = create_listener("127.0.0.1", "0", name, this, on_accept, on_close);
    if (listener != nullptr) port = bound_port(listener->fd);
  }
  ~Server() {
    if (listener != nullptr) {
      listener->on_close = nullptr;
      destroy_listener(listener);
    }
  }
  // Connects a peer and runs passes until the listener accepted it.
  Peer connect_peer() {
    size_t before = accepted.size();
    Peer peer = family_ == AF_UNIX ? Peer::unix_stream(path_) : Peer::tcp(port);
    EXPECT_TRUE(pass_until([&] { return accepted.size() > before; }));
    return peer;
  }
  bool listed(Connection* c) const {
    for (Connection* listed : listener->connections) {
      if (listed == c) return true;
    }
    return false;
  }

  Listener* listener = nullptr;
  uint16_t port = 0;
  RawReceiver receiver = nullptr;
  std::vector<Connection*> accepted;
  std::vector<std::string> closed;

 private:
  int family_;
  std::optional<TempDir> dir_;
  std::string path_;
};

// Received bytes of every connection, for raw receivers (plain functions).
std::string g_received;
// Signals caught by count_signal.
std::atomic<int> g_signals_caught{0};
void collect(const uint8_t* data, uint32_t length, void*, Connection*) {
  g_received.append(reinterpret_cast<const char*>(data), length);
}

using PollTest = socketio_test::LayerTest;

TEST_F(PollTest, TimeoutIsSplitIntoSecondsAndMicroseconds) {
  struct Case {
    uint32_t milliseconds;
    long seconds;
    long microseconds;
  };
  for (Case c : {Case{0, 0, 0}, Case{999, 0, 999000}, Case{1000, 1, 0}, Case{1500, 1, 500000},
                 Case{2500, 2, 500000}, Case{4294967295u, 4294967, 295000}}) {
    struct timeval timeout = poll_timeout(c.milliseconds);
    EXPECT_EQ(timeout.tv_sec, c.seconds) << c.milliseconds;
    EXPECT_EQ(timeout.tv_usec, c.microseconds) << c.milliseconds;
  }
}

TEST_F(PollTest, ObjectsAreAdoptedAtTheNextPassInCreationOrder) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  std::string port = std::to_string(server.port);
  Client* first = create_client("127.0.0.1", port.c_str(), nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  poll(0);
  EXPECT_TRUE(pending_state.clients.empty());
  Client* second = create_client("127.0.0.1", port.c_str(), nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(running_state.clients.size(), 1u);
  EXPECT_EQ(pending_state.clients.back(), second);
  poll(0);
  ASSERT_EQ(running_state.clients.size(), 2u);
  EXPECT_EQ(running_state.clients.front(), first);
  EXPECT_EQ(running_state.clients.back(), second);
  EXPECT_TRUE(pending_state.clients.empty());
  EXPECT_EQ(running_state.listeners.front(), server.listener);
}

TEST_F(PollTest, AcceptedConnectionIsNamedFlaggedAndGetsTheAcceptResult) {
  Server server("front");
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  ASSERT_EQ(server.accepted.size(), 1u);
  Connection* c = server.accepted[0];
  EXPECT_EQ(c->name, "front:" + std::to_string(c->fd));
  EXPECT_EQ(c->context, &server);
  EXPECT_FALSE(c->has_receiver);
  EXPECT_NE(fcntl(c->fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(c->fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_STREQ(get_peer_name(c), "127.0.0.1");
}

TEST_F(PollTest, OneAcceptPerListenerAndPass) {
  Server one, two;
  ASSERT_NE(one.listener, nullptr);
  ASSERT_NE(two.listener, nullptr);
  poll(0);
  std::vector<Peer> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(Peer::tcp(one.port));
  peers.push_back(Peer::tcp(two.port));
  // Both listeners are readable from now on; each pass takes one connection from each.
  for (size_t pass = 1; pass <= 3; ++pass) {
    poll(1000);
    EXPECT_EQ(one.accepted.size(), pass);
    EXPECT_EQ(two.accepted.size(), 1u);
  }
}

TEST_F(PollTest, ReceiverGetsTheBytesAndUnsetReceiverDropsThem) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  server.receiver = collect;
  g_received.clear();
  Peer peer = server.connect_peer();
  std::string message(10000, 'm');
  message[0] = 'A';
  message.back() = 'Z';
  peer.write_all(message);
  ASSERT_TRUE(pass_until([&] { return g_received.size() == message.size(); }));
  EXPECT_EQ(g_received, message);

  server.receiver = nullptr;
  Peer quiet = server.connect_peer();
  quiet.write_all("ignored");
  for (int i = 0; i < 3; ++i) poll(10);
  EXPECT_EQ(g_received.size(), message.size());
  EXPECT_EQ(server.closed.size(), 0u);
}

TEST_F(PollTest, ClosingConnectionDrainsOneBlockPerPassThenCloses) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  Connection* c = server.accepted[0];
  Raw::send_raw_block(c, bytes("one"), 3);
  Raw::send_raw_block(c, bytes("two"), 3);
  Raw::send_raw_block(c, bytes("six"), 3);
  mark_close(c);
  for (int left = 2; left >= 0; --left) {
    poll(1000);
    ASSERT_TRUE(server.listed(c));
    EXPECT_EQ(queue_length(c), static_cast<size_t>(left));
    EXPECT_TRUE(server.closed.empty());
  }
  poll(0);
  EXPECT_EQ(server.closed.size(), 1u);
  EXPECT_TRUE(server.listener->connections.empty());
  std::string received;
  EXPECT_EQ(peer.read_to_end(&received), 0);
  EXPECT_EQ(received, "onetwosix");
}

TEST_F(PollTest, ClosingConnectionWithEmptyQueueClosesAtTheNextBuild) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  mark_close(server.accepted[0]);
  poll(0);
  EXPECT_EQ(server.closed.size(), 1u);
  EXPECT_TRUE(server.listener->connections.empty());
}

// A closing connection whose peer keeps unread bytes in our receive buffer must still deliver
// everything it queued: closing with unread input would reset the connection and make the
// peer lose what it had not read yet.
TEST_F(PollTest, ClosingWithUnreadInputDoesNotResetThePeer) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  Connection* c = server.accepted[0];
  std::string reply(300000, 'r');
  reply.back() = '!';
  Raw::send_raw_block(c, bytes(reply), static_cast<uint32_t>(reply.size()));
  mark_close(c);
  peer.write_all(std::string(20000, 'u'));  // never read by the server
  std::string received;
  ASSERT_TRUE(pass_until([&] {
    peer.read_available(&received);
    return server.closed.size() == 1;
  }));
  EXPECT_EQ(peer.read_to_end(&received), 0) << "the peer was reset";
  EXPECT_EQ(peer.failure(), 0) << "the peer was reset";
  EXPECT_EQ(received.size(), reply.size());
  EXPECT_EQ(received, reply);
  peer.close();
  ASSERT_TRUE(pass_until([] { return lingering_count() == 0; }));
}

// A reset ends the connection at once and drops what is queued; an end of stream does so only
// when nothing is queued, otherwise the queue drains first, as for a closing connection.
TEST_F(PollTest, PeerEndingOrResettingTheStream) {
  struct Case {
    bool reset;
    bool queued;
    const char* line;
    bool drained;  // closed through the build step after the queue went out
  };
  for (Case c : {Case{true, true, "Connection reset named '%s'.\n", false},
                 Case{false, false, "Connection lost named '%s'.\n", false},
                 Case{false, true, "Connection lost named '%s'.\n", true}}) {
    SCOPED_TRACE(std::string(c.line) + (c.queued ? " with bytes queued" : ""));
    auto child = run_in_child("DEBUG", [&] {
      Server server;
      ASSERT_NE(server.listener, nullptr);
      server.receiver = collect;
      Peer peer = server.connect_peer();
      Connection* connection = server.accepted[0];
      printf("name=%s\n", connection->name.c_str());
      fflush(stdout);
      if (c.reset) {
        peer.reset();
      } else {
        peer.close();
      }
      if (c.queued) Raw::send_raw_block(connection, bytes("queued"), 6);
      EXPECT_TRUE(pass_until([&] { return server.closed.size() == 1; }, 100));
    });
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    size_t at = child.out.find("name=");
    ASSERT_NE(at, std::string::npos);
    std::string name = child.out.substr(at + 5, child.out.find('\n', at) - at - 5);
    char line[256];
    snprintf(line, sizeof line, c.line, name.c_str());
    EXPECT_NE(child.out.find(line), std::string::npos) << child.out;
    EXPECT_EQ(child.out.find("Closing connection on 'srv' named '" + name + "'.\n") != std::string::npos,
              c.drained)
        << child.out;
    EXPECT_EQ(child.err, "");
  }
}

// A peer that sends its request, ends its side and then waits gets every byte of the reply,
// also when the reply has to drain over many passes.
TEST_F(PollTest, PeerThatEndsItsSideStillGetsTheReply) {
  for (size_t size : {size_t{11}, size_t{4} << 20}) {
    SCOPED_TRACE(size);
    Server server;
    ASSERT_NE(server.listener, nullptr);
    server.receiver = [](const uint8_t* data, uint32_t length, void*, Connection* c) {
      Raw::send_raw_block(c, data, length);
    };
    std::string request(size, 'q');
    for (size_t i = 0; i < size; ++i) request[i] = static_cast<char>('a' + i % 23);
    Peer peer = server.connect_peer();
    auto send_request = [&] {
      peer.write_all(request);
      shutdown(peer.fd(), SHUT_WR);
    };
    // A small request and its end arrive before the first pass; a large one is written while
    // the loop runs.
    bool small = size < 65536;
    if (small) send_request();
    std::string reply;
    int read_failure = -1;
    std::thread client([&] {
      if (!small) send_request();
      read_failure = peer.read_to_end(&reply);
    });
    bool closed = pass_until([&] { return server.closed.size() == 1; }, 3000);
    client.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(read_failure, 0);
    EXPECT_EQ(reply.size(), request.size());
    EXPECT_TRUE(reply == request);
  }
}

// A reply streamed over many passes, as a program that streams data writes it: a few blocks
// kept queued and topped up after every pass, as plain blocks or as one chunked message.
class StreamedReply {
 public:
  StreamedReply(Connection* connection, uint32_t framing, size_t total)
      : connection_(connection), framing_(framing), left_(total) {
    if (framing_ == Encoding::chunked) outbound_.reset(Message::create_outbound(connection_));
  }
  // Called after every pass while the connection is open.
  void top_up() {
    while (left_ > 0 && queue_length(connection_) < kQueued) {
      size_t size = std::min(left_, kBlock);
      std::string piece = payload(size, sent_);
      if (outbound_) {
        outbound_->send_chunk(piece.data(), static_cast<uint32_t>(size));
      } else {
        Raw::send_raw_block(connection_, bytes(piece), static_cast<uint32_t>(size));
      }
      sent_ += size;
      left_ -= size;
    }
    if (left_ == 0 && outbound_) Message::finalize_outbound(outbound_.release());
  }
  // The bytes of the reply, at offset from its start.
  static std::string payload(size_t size, size_t offset) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
      size_t at = offset + i;
      bytes[i] = static_cast<char>(at * 7 + at / 65521);
    }
    return bytes;
  }

 private:
  static constexpr size_t kBlock = 65536;
  static constexpr size_t kQueued = 4;
  Connection* connection_;
  uint32_t framing_;
  size_t left_;
  size_t sent_ = 0;
  std::unique_ptr<Message::Outbound> outbound_;
};

// The payload of a chunked message on the wire; false when the bytes are not exactly one
// message with its end mark.
bool unchunk(const std::string& wire, std::string* payload) {
  size_t at = 0;
  for (;;) {
    if (wire.size() - at < 4) return false;
    const auto* header = reinterpret_cast<const uint8_t*>(wire.data() + at);
    uint32_t size = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 |
                    uint32_t{header[2]} << 8 | header[3];
    at += 4;
    if (size == 0) return at == wire.size();
    if (wire.size() - at < size) return false;
    payload->append(wire, at, size);
    at += size;
  }
}

void read_request(void*, Message::Inbound* inbound) {
  std::vector<char> chunk;
  for (uint32_t size; (size = inbound->recv_chunk(nullptr, 0)) != 0;) {
    chunk.resize(size);
    inbound->recv_chunk(chunk.data(), size);
  }
}

// A client that ends its side after its request still gets the whole of a reply that the
// program writes over many passes after that end, and then an orderly end of stream.
TEST_F(PollTest, PeerThatEndsItsSideGetsAReplyWrittenAfterItsEnd) {
  const size_t total = size_t{8} << 20;
  for (uint32_t framing : {Encoding::none, Encoding::chunked}) {
    SCOPED_TRACE(framing == Encoding::none ? "plain blocks" : "chunked message");
    Server server;
    ASSERT_NE(server.listener, nullptr);
    Peer peer = server.connect_peer();
    Connection* c = server.accepted[0];
    std::string request = "get";
    if (framing == Encoding::chunked) {
      Encoding::Chunked::create_encoding(c, read_request);
      request = std::string("\0\0\0\3get\0\0\0\0", 11);
    }
    std::string wire;
    int read_failure = -1;
    std::thread client([&] {
      peer.write_all(request);
      shutdown(peer.fd(), SHUT_WR);
      read_failure = peer.read_to_end(&wire);
    });
    StreamedReply reply(c, framing, total);
    for (int pass = 0; pass < 5000 && server.closed.empty(); ++pass) {
      poll(10);
      if (server.closed.empty()) reply.top_up();
    }
    // Unblocks the client's read when the connection was never closed.
    if (server.closed.empty()) shutdown(peer.fd(), SHUT_RDWR);
    client.join();
    EXPECT_EQ(server.closed.size(), 1u);
    EXPECT_EQ(read_failure, 0);
    std::string received = wire;
    if (framing == Encoding::chunked) {
      received.clear();
      EXPECT_TRUE(unchunk(wire, &received)) << wire.size() << " bytes on the wire";
    }
    EXPECT_EQ(received.size(), total);
    EXPECT_TRUE(received == StreamedReply::payload(total, 0));
  }
}

// Once the peer ended its side, its connection is no longer read: select must not report the
// end of stream again pass after pass. The program's sends are still taken, and a reset still
// ends the connection at once, dropping what is queued.
TEST_F(PollTest, PeerThatEndedItsSideIsNotReadAgain) {
  auto child = run_in_child("DEBUG", [] {
    Server server;
    ASSERT_NE(server.listener, nullptr);
    server.receiver = collect;
    Peer peer = server.connect_peer();
    Connection* c = server.accepted[0];
    // The peer never reads: with small buffers the queue cannot drain.
    int small = 4096;
    setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string block(1 << 20, 'b');
    Raw::send_raw_block(c, bytes(block), static_cast<uint32_t>(block.size()));
    shutdown(peer.fd(), SHUT_WR);
    for (int i = 0; i < 50; ++i) poll(10);
    ASSERT_TRUE(server.listed(c));
    size_t queued = queue_length(c);
    Raw::send_raw_block(c, bytes("later"), 5);
    EXPECT_EQ(queue_length(c), queued + 1);
    printf("name=%s\n", c->name.c_str());
    fflush(stdout);
    peer.reset();
    EXPECT_TRUE(pass_until([&] { return server.closed.size() == 1; }, 100));
  });
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  size_t at = child.out.find("name=");
  ASSERT_NE(at, std::string::npos);
  std::string name = child.out.substr(at + 5, child.out.find('\n', at) - at - 5);
  std::string lost = "Connection lost named '" + name + "'.\n";
  size_t first = child.out.find(lost);
  EXPECT_NE(first, std::string::npos) << child.out;
  EXPECT_EQ(child.out.find(lost, first + 1), std::string::npos) << "read again:\n" << child.out;
  // Closed by the failed send, not drained through the build step.
  EXPECT_EQ(child.out.find("Closing connection on 'srv' named '" + name + "'.\n"), std::string::npos)
      << child.out;
}

// flush waits for a connection whose peer ended its side only until its queue is out; the
// connection is closed at the next pass.
TEST_F(PollTest, FlushEndsForAPeerThatEndedItsSide) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  server.receiver = collect;
  Peer peer = server.connect_peer();
  Connection* c = server.accepted[0];
  std::string data = StreamedReply::payload(3000000, 0);
  Raw::send_raw_block(c, bytes(data), static_cast<uint32_t>(data.size()));
  shutdown(peer.fd(), SHUT_WR);
  std::string received;
  int read_failure = -1;
  std::thread reader([&] { read_failure = peer.read_to_end(&received); });
  flush();
  bool closed = pass_until([&] { return server.closed.size() == 1; }, 100);
  if (!closed) shutdown(peer.fd(), SHUT_RDWR);
  reader.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(read_failure, 0);
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
}

// Out of descriptors, accept fails while the peer keeps waiting: the listener rests instead of
// waking every pass, the failure is written once, and accepting resumes by itself.
TEST_F(PollTest, AcceptOutOfDescriptorsRestsTheListener) {
  auto child = run_in_child(nullptr, [] {
    Server server("full");
    ASSERT_NE(server.listener, nullptr);
    poll(0);
    Peer peer = Peer::tcp(server.port);
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(test_support::open_descriptors() + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) != -1;) fillers.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    int passes = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      poll(10);
      ++passes;
    }
    getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const struct rusage& usage) {
      return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(cpu(after) - cpu(before));
    EXPECT_LT(used.count(), 300) << passes << " passes";
    EXPECT_TRUE(server.accepted.empty());

    for (int fd : fillers) close(fd);
    EXPECT_TRUE(pass_until([&] { return server.accepted.size() == 1; }, 100));
  });
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  EXPECT_EQ(child.err, std::string("Socket error[accept]: ") + strerror(EMFILE) + "\n");
}

// on_close never sees the descriptor: closed, or handed to the gentle close, which msg_shutdown
// ends.
TEST_F(PollTest, DescriptorIsOutOfTheConnectionsHandsWhenOnCloseRuns) {
  auto is_open = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
  struct Case {
    const char* what;
    bool reset;  // the peer resets: closed at once; otherwise marked closing: closed gently
  };
  for (Case c : {Case{"failed", true}, Case{"gentle", false}}) {
    SCOPED_TRACE(c.what);
    Server server;
    ASSERT_NE(server.listener, nullptr);
    server.receiver = collect;
    Peer peer = server.connect_peer();
    Connection* connection = server.accepted[0];
    int fd = connection->fd;
    int fd_in_on_close = 0;
    bool open_in_on_close = false;
    server.listener->on_close = [&](void*, Connection* closed) {
      fd_in_on_close = closed->fd;
      open_in_on_close = is_open(fd);
    };
    if (c.reset) {
      peer.reset();
    } else {
      mark_close(connection);
    }
    ASSERT_TRUE(pass_until([&] { return server.listener->connections.empty(); }));
    EXPECT_EQ(fd_in_on_close, -1);
    if (c.reset) {
      EXPECT_FALSE(open_in_on_close);
      continue;
    }
    // The peer has not ended its stream: the descriptor lingers until msg_shutdown.
    EXPECT_EQ(lingering_count(), 1u);
    EXPECT_TRUE(is_open(fd));
    msg_shutdown();
    EXPECT_EQ(lingering_count(), 0u);
    EXPECT_FALSE(is_open(fd));
  }
}

// Bytes waiting to be read on fd; -1 when fd is not an open socket.
int waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Waits until count bytes are waiting on fd, without running a pass (a pass would read them).
void await_input(int fd, int count) {
  for (int i = 0; i < 5000 && waiting(fd) < count; ++i) usleep(1000);
  ASSERT_EQ(waiting(fd), count);
}

// Makes room on our side for a whole reply and a whole request, so that the reply leaves the
// queue and the request arrives while the peer reads nothing.
void make_room(int fd) {
  int room = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
}

// How the peer sends towards a lingering descriptor.
enum class Input {
  waiting,  // sent bytes, all of which wait on our descriptor
  filled,   // as much as its socket takes without waiting
  beyond,   // sent bytes, more than the sockets on the way hold, from a thread of its own
  endless,  // without end, from a thread of its own
};

struct LingeringCase {
  int family;
  Input input;
  size_t sent = 0;
};

std::string describe(const LingeringCase& c) {
  const char* inputs[] = {"waiting ", "filled", "beyond ", "endless"};
  bool counted = c.input == Input::waiting || c.input == Input::beyond;
  return std::string(c.family == AF_UNIX ? "unix " : "tcp ") + inputs[static_cast<int>(c.input)] +
         (counted ? std::to_string(c.sent) : "");
}

// A reply queued on the server's one connection, which is then marked closing and run until
// its descriptor lingers in the gentle close, the peer having read nothing.
struct LingeringReply {
  explicit LingeringReply(const LingeringCase& c)
      : input(c),
        // Room on our side lets a whole TCP request wait on our descriptor. On a Unix-domain
        // socket our receive buffer bounds nothing: the peer's send buffer does.
        room(c.family == AF_INET && c.input == Input::waiting),
        server("srv", c.family),
        // A Unix-domain reply waits in the peer's receive queue against our send buffer. With
        // default buffers, half of a 256 KiB TCP reply is still in our socket when the peer
        // reads nothing: a reset would drop it.
        reply(StreamedReply::payload(c.family == AF_UNIX ? 64 << 10 : room ? 1 << 20 : 256 << 10,
                                     0)) {}

  ~LingeringReply() {
    if (!writer.joinable()) return;
    // Wakes the writer should a check have failed while it was still sending.
    shutdown(peer.fd(), SHUT_RDWR);
    writer.join();
  }

  void start() {
    const size_t lingering_before = lingering_count();
    ASSERT_NE(server.listener, nullptr);
    peer = server.connect_peer();
    Connection* c = server.accepted[0];
    fd = c->fd;
    if (room) make_room(fd);
    Raw::send_raw_block(c, bytes(reply), static_cast<uint32_t>(reply.size()));
    mark_close(c);
    ASSERT_TRUE(pass_until([&] { return server.closed.size() == 1; }));
    ASSERT_EQ(lingering_count(), lingering_before + 1);
  }

  // The peer sends as its case says. Returns once all of it waits on fd, or, for a writer of
  // its own, once the first bytes do.
  void send_input() {
    switch (input.input) {
      case Input::waiting:
        peer.write_all(std::string(input.sent, 'u'));
        ASSERT_NO_FATAL_FAILURE(await_input(fd, static_cast<int>(input.sent)));
        return;
      case Input::filled:
        ASSERT_NO_FATAL_FAILURE(fill());
        return;
      case Input::beyond:
        start_writer(input.sent);
        break;
      case Input::endless:
        start_writer(SIZE_MAX);
        break;
    }
    for (int i = 0; i < 5000 && waiting(fd) == 0; ++i) usleep(1000);
    ASSERT_GT(waiting(fd), 0);
  }

  void fill() {
    // A larger send buffer lets more wait on fd than a receive buffer holds.
    int big = 1 << 20;
    setsockopt(peer.fd(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::string piece(65536, 'f');
    size_t count = 0;
    for (ssize_t n; (n = send(peer.fd(), piece.data(), piece.size(), MSG_DONTWAIT)) > 0;) {
      count += static_cast<size_t>(n);
    }
    int ours = 0;
    socklen_t size = sizeof ours;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ours, &size);
    ASSERT_GT(count, static_cast<size_t>(ours)) << "the case needs more than a receive buffer";
    ASSERT_NO_FATAL_FAILURE(await_input(fd, static_cast<int>(count)));
  }

  // Sends total bytes, or until a send fails, and stops without ending the stream.
  void start_writer(size_t total) {
    writer = std::thread([this, total] {
      std::string piece(65536, 'w');
      while (written < total) {
        size_t size = std::min(piece.size(), total - written);
        ssize_t n = retry_eintr([&] { return send(peer.fd(), piece.data(), size, MSG_NOSIGNAL); });
        if (n <= 0) return;
        written += static_cast<size_t>(n);
      }
    });
  }

  // After msg_shutdown: no descriptor is left, and a writer of the peer's own has stopped.
  void expect_closed() {
    EXPECT_EQ(lingering_count(), 0u);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "descriptor left open";
    if (writer.joinable()) writer.join();
  }

  // After msg_shutdown: the peer sent all it had and reads the whole reply and an orderly end.
  void expect_closed_and_delivered() {
    expect_closed();
    if (input.input == Input::beyond) {
      EXPECT_EQ(written, input.sent) << "the peer's send failed";
    }
    std::string received;
    EXPECT_EQ(peer.read_to_end(&received), 0) << "the peer was reset";
    EXPECT_EQ(received.size(), reply.size());
    EXPECT_TRUE(received == reply);
  }

  LingeringCase input;
  bool room;
  Server server;
  Peer peer;
  int fd = -1;
  std::string reply;
  std::thread writer;
  size_t written = 0;  // by the writer; read once it was joined
};

// msg_shutdown closes every lingering descriptor once its peer has stopped sending, and reads
// all that came before: closing over unread input would reset the connection, and the peer
// would lose the part of the last reply that was still on its way (TCP), or get a reset
// instead of the end of the stream (Unix domain). None of these peers ends its stream, so each
// descriptor is closed at its deadline.
TEST_F(PollTest, ShutdownReadsWaitingInputBeforeClosingLingeringDescriptors) {
  for (LingeringCase c : {LingeringCase{AF_INET, Input::waiting, 0},
                          LingeringCase{AF_INET, Input::waiting, 10},
                          LingeringCase{AF_INET, Input::waiting, 200000},
                          LingeringCase{AF_INET, Input::beyond, 1000000},
                          LingeringCase{AF_UNIX, Input::waiting, 0},
                          LingeringCase{AF_UNIX, Input::waiting, 10},
                          LingeringCase{AF_UNIX, Input::filled},
                          LingeringCase{AF_UNIX, Input::beyond, 1000000}}) {
    SCOPED_TRACE(describe(c));
    LingeringReply lingering(c);
    ASSERT_NO_FATAL_FAILURE(lingering.start());
    ASSERT_NO_FATAL_FAILURE(lingering.send_input());
    msg_shutdown();
    lingering.expect_closed_and_delivered();
  }
}

// A peer that never stops sending cannot hold msg_shutdown: its descriptor is closed at the
// deadline like the others.
TEST_F(PollTest, ShutdownCutsOffAPeerThatNeverStops) {
  for (int family : {AF_INET, AF_UNIX}) {
    LingeringCase c{family, Input::endless};
    SCOPED_TRACE(describe(c));
    auto child = run_in_child(nullptr, [&] {
      alarm(30);
      LingeringReply lingering(c);
      ASSERT_NO_FATAL_FAILURE(lingering.start());
      ASSERT_NO_FATAL_FAILURE(lingering.send_input());
      msg_shutdown();
      lingering.expect_closed();
    });
    EXPECT_EQ(child.status, 0) << "(" << 128 + SIGALRM << ": msg_shutdown did not return)\n"
                               << child.out << child.err;
  }
}

// Only descriptors that the loop has closed are finished: a registered connection stays as it
// is, closing or not, with its queue and its open descriptor.
TEST_F(PollTest, ShutdownLeavesRegisteredConnectionsAlone) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer open_peer = server.connect_peer();
  Peer closing_peer = server.connect_peer();
  Connection* open = server.accepted[0];
  Connection* closing = server.accepted[1];
  Raw::send_raw_block(open, bytes("queued"), 6);
  Raw::send_raw_block(closing, bytes("queued"), 6);
  mark_close(closing);
  msg_shutdown();
  for (Connection* c : {open, closing}) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(server.listed(c));
    EXPECT_EQ(queue_length(c), 1u);
    EXPECT_NE(fcntl(c->fd, F_GETFD), -1);
  }
  EXPECT_TRUE(server.closed.empty());
}

// A lingering descriptor is closed at its deadline also while the program calls poll with a
// long time-out: the deadline ends the wait. Input that came after the last read is read
// before that close, so the peer still gets the whole reply and the end of the stream.
TEST_F(PollTest, LingeringDeadlineEndsALongWait) {
  for (LingeringCase c :
       {LingeringCase{AF_INET, Input::waiting, 4}, LingeringCase{AF_UNIX, Input::filled}}) {
    SCOPED_TRACE(describe(c));
    auto child = run_in_child(nullptr, [&] {
      // The pass below would otherwise wait for an hour.
      alarm(30);
      LingeringReply lingering(c);
      ASSERT_NO_FATAL_FAILURE(lingering.start());
      poll(3600 * 1000);
      ASSERT_NO_FATAL_FAILURE(lingering.send_input());
      poll(0);
      lingering.expect_closed_and_delivered();
    });
    EXPECT_EQ(child.status, 0) << "(" << 128 + SIGALRM
                               << ": the long pass outlived the deadline)\n"
                               << child.out << child.err;
  }
}

// A lingering descriptor that the program closes behind the layer's back is forgotten once
// select finds its number closed: the layer never closes that number again, which by then may
// be the program's next file, and finishes the other lingering descriptors as before.
TEST_F(PollTest, ALingeringNumberClosedBehindTheLayersBackIsForgotten) {
  for (bool in_shutdown : {false, true}) {
    SCOPED_TRACE(in_shutdown ? "msg_shutdown" : "passes");
    const auto started = std::chrono::steady_clock::now();
    LingeringReply closed_behind({AF_INET, Input::waiting, 0});
    ASSERT_NO_FATAL_FAILURE(closed_behind.start());
    LingeringReply other({AF_INET, Input::waiting, 10});
    ASSERT_NO_FATAL_FAILURE(other.start());
    ASSERT_NO_FATAL_FAILURE(other.send_input());
    // Opened first, so that it does not take the number.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int number = closed_behind.fd;
    ASSERT_EQ(close(number), 0);
    if (in_shutdown) {
      msg_shutdown();
      // The other one was finished at its deadline, not closed at once with the failed wait.
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
      other.expect_closed_and_delivered();
    } else {
      poll(0);
      // The program opens something, and gets that number.
      ASSERT_EQ(dup2(pipe_ends[0], number), number);
      ASSERT_TRUE(pass_until([] { return lingering_count() == 0; }, 400));
      EXPECT_NE(fcntl(number, F_GETFD), -1) << "the layer closed the program's new descriptor";
      other.expect_closed_and_delivered();
      close(number);
    }
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
}

void count_signal(int) { ++g_signals_caught; }

// While it lives, SIGUSR1 is caught by a handler installed without SA_RESTART, so that it
// interrupts every wait of the thread it reaches; between start and stop it reaches the thread
// that made the object every millisecond (threads of the test's peers are left alone). alarm()
// stays free to bound the test.
class SignalEveryMillisecond {
 public:
  SignalEveryMillisecond() : caught_(SIGUSR1, count_signal) {
    EXPECT_TRUE(caught_.installed());
    struct sigevent event;
    memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGUSR1;
    event._sigev_un._tid = gettid();
    EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer_), 0);
  }
  ~SignalEveryMillisecond() { timer_delete(timer_); }
  SignalEveryMillisecond(const SignalEveryMillisecond&) = delete;
  SignalEveryMillisecond& operator=(const SignalEveryMillisecond&) = delete;

  // Returns the time just before the first signal.
  std::chrono::steady_clock::time_point start() {
    g_signals_caught = 0;
    auto now = std::chrono::steady_clock::now();
    arm(1000000);
    return now;
  }
  // A signal still pending then is delivered on the way out of the call, to the handler.
  void stop() { arm(0); }
  // Signals caught since start.
  static int caught() { return g_signals_caught.load(); }

 private:
  void arm(long nanoseconds) {
    struct itimerspec every = {{0, nanoseconds}, {0, nanoseconds}};
    EXPECT_EQ(timer_settime(timer_, 0, &every, nullptr), 0);
  }

  test_support::CaughtSignal caught_;
  timer_t timer_;
};

// A connection over one end of a socketpair, made by hand, for the blocking read.
struct PairForRead {
  PairForRead() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    connection.fd = ends[0];
    connection.name = "pair";
    peer = Peer(ends[1]);
  }
  ~PairForRead() { close(connection.fd); }

  Connection connection;
  Peer peer;
};

// A blocking read with the given time-out of bytes that the peer sends 100 ms later.
void read_late_bytes(SignalEveryMillisecond& signals, uint32_t timeout) {
  PairForRead pair;
  pair.connection.timeout = timeout;
  std::thread writer([&] {
    usleep(100000);
    pair.peer.write_all("late");
  });
  char room[16];
  uint32_t count = 0;
  signals.start();
  EXPECT_NO_THROW(count = recv_blocked(&pair.connection, room, sizeof room));
  signals.stop();
  writer.join();
  EXPECT_EQ(std::string(room, count), "late");
}

// The layer's own waits with select go on through signals: a blocking read and msg_shutdown
// finishing lingering descriptors, each interrupted about once a millisecond. Each still ends
// when its descriptor is readable, or at its deadline and never before it.
TEST_F(PollTest, SelectWaitsGoOnThroughSignals) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    // Runs the wait between signals.start() and signals.stop(), and checks its outcome.
    std::function<void(SignalEveryMillisecond& signals)> wait;
  };
  const Case cases[] = {
      {"a read with a time-out, nothing arrives",
       [](SignalEveryMillisecond& signals) {
         PairForRead pair;
         pair.connection.timeout = 1;
         char room[16];
         std::string thrown;
         const Clock::time_point started = signals.start();
         try {
           recv_blocked(&pair.connection, room, sizeof room);
         } catch (const Error& error) {
           thrown = error.message;
         }
         const Clock::time_point ended = Clock::now();
         signals.stop();
         EXPECT_EQ(thrown, "Timeout expired while waiting for blocking socket read");
         EXPECT_GE(ended - started, std::chrono::seconds(1)) << "ended before its deadline";
       }},
      {"a read with a time-out, bytes arrive",
       [](SignalEveryMillisecond& signals) { read_late_bytes(signals, 60); }},
      {"a read without a time-out, bytes arrive",
       [](SignalEveryMillisecond& signals) { read_late_bytes(signals, 0); }},
      {"a lingering descriptor whose peer never ends its stream",
       [](SignalEveryMillisecond& signals) {
         const Clock::time_point before_close = Clock::now();
         LingeringReply lingering({AF_INET, Input::waiting, 10});
         ASSERT_NO_FATAL_FAILURE(lingering.start());
         ASSERT_NO_FATAL_FAILURE(lingering.send_input());
         signals.start();
         msg_shutdown();
         const Clock::time_point ended = Clock::now();
         signals.stop();
         EXPECT_GE(ended - before_close, std::chrono::seconds(2)) << "closed before its deadline";
         lingering.expect_closed_and_delivered();
       }},
      // Closed early, the descriptor would make the peer's late bytes fail.
      {"a lingering descriptor whose peer sends and ends its stream later",
       [](SignalEveryMillisecond& signals) {
         LingeringReply lingering({AF_UNIX, Input::waiting, 0});
         ASSERT_NO_FATAL_FAILURE(lingering.start());
         ssize_t sent = -1;
         int send_error = 0;
         std::thread late([&] {
           usleep(100000);
           sent = send(lingering.peer.fd(), "late", 4, MSG_NOSIGNAL);
           send_error = errno;
           shutdown(lingering.peer.fd(), SHUT_WR);
         });
         signals.start();
         msg_shutdown();
         signals.stop();
         late.join();
         EXPECT_EQ(sent, 4) << strerror(send_error);
         lingering.expect_closed_and_delivered();
       }},
  };
  SignalEveryMillisecond signals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.wait(signals);
    EXPECT_GT(SignalEveryMillisecond::caught(), 0) << "no signal came during the wait";
  }
}

TEST_F(PollTest, ErrorClassification) {
  struct Case {
    int error_number;
    bool fatal;
    const char* debug_line;  // under KORVEX_SOCKIO, on standard output
  };
  const Case cases[] = {
      {EAGAIN, false, ""},
      {EWOULDBLOCK, false, ""},
      {EPIPE, true, "Connection broken named 'c:9'.\n"},
      {ECONNRESET, true, "Connection reset named 'c:9'.\n"},
      {ETIMEDOUT, true, "Connection timeout named 'c:9'.\n"},
      {EHOSTUNREACH, true, "Server not reachable for connection named 'c:9'.\n"},
  };
  auto child = run_in_child("DEBUG", [&] {
    Connection connection;
    connection.name = "c:9";
    for (const Case& c : cases) {
      EXPECT_EQ(inspect_error("recv", &connection, c.error_number), c.fatal) << c.error_number;
    }
  });
  EXPECT_EQ(child.status, 0) << child.out;
  std::string expected = " --- Socket IO debugging enabled ---\n";
  for (const Case& c : cases) expected += c.debug_line;
  EXPECT_EQ(child.out, expected);
  EXPECT_EQ(child.err, "");

  // Without debugging the named kinds are silent; any other kind is always reported.
  Connection connection;
  connection.name = "c:9";
  Capture out(stdout);
  Capture err(stderr);
  for (const Case& c : cases) EXPECT_EQ(inspect_error("send", &connection, c.error_number), c.fatal);
  EXPECT_TRUE(inspect_error("recv", &connection, ECONNREFUSED));
  EXPECT_TRUE(inspect_error("send", &connection, EINTR));
  std::string dump = "State dump: c:9\n  Sending 0\n  Has no receiver\n  Is not marked closed\n"
                     "  Has no encoding\n";
  EXPECT_EQ(err.text(), std::string("Socket error[recv]: ") + strerror(ECONNREFUSED) + "\n" + dump +
                            "Socket error[send]: " + strerror(EINTR) + "\n" + dump);
  EXPECT_EQ(out.text(), "");
}

TEST_F(PollTest, StateDumpDescribesQueueAndFraming) {
  Connection connection;
  connection.name = "dump:3";
  std::string block(4000, 'b');
  Raw::send_raw_block(&connection, bytes(block), 4000);
  connection.send_head->bytes.consume(1000);
  connection.closing = true;
  connection.has_receiver = true;
  {
    Capture err(stderr);
    dump_connection(&connection);
    EXPECT_EQ(err.text(), "State dump: dump:3\n  Sending 3000\n  Has receiver\n  Is marked closed\n"
                          "  Has no encoding\n");
  }
  // The peer ended its side while bytes were queued: the connection is not read any more.
  connection.closing = false;
  connection.input_ended = true;
  {
    Capture err(stderr);
    dump_connection(&connection);
    EXPECT_EQ(err.text(), "State dump: dump:3\n  Sending 3000\n  Has receiver\n"
                          "  Is not marked closed\n  Has reached end of input\n  Has no encoding\n");
  }
  connection.input_ended = false;
  Raw::send_raw_block(&connection, bytes(block), 10);
  auto* zero = new Encoding::ZeroTerminated::Encoder;
  zero->collected.append("12345", 5);
  connection.encoding = Encoding::zero_terminated;
  connection.encoder = zero;
  {
    Capture err(stderr);
    dump_connection(&connection);
    EXPECT_EQ(err.text(), "State dump: dump:3\n  Sending 3000 with more blocks waiting\n  Has receiver\n"
                          "  Is not marked closed\n  Zero terminated encoder:\n    Collected 5 bytes\n");
  }
  delete zero;

  struct Chunked {
    bool ready;
    bool streaming;
    bool want_header;
    uint32_t header_count;
    const char* lines;
  };
  const Chunked cases[] = {
      {false, false, true, 0, "    Collected no chunks\n    Is not streaming\n    Is waiting for chunk\n"},
      {true, true, true, 2, "    Collected chunks\n    Is streaming\n    Is staging a chunk\n"},
      {false, false, false, 0, "    Collected no chunks\n    Is not streaming\n    Is staging a chunk\n"},
  };
  connection.encoding = Encoding::chunked;
  for (const Chunked& c : cases) {
    auto* chunked = new Encoding::Chunked::Encoder;
    if (c.ready) chunked->ready = new Encoding::Chunked::Chunk(1);
    chunked->streaming = c.streaming;
    chunked->header_count = c.header_count;
    chunked->want_header = c.want_header;
    if (!c.want_header) chunked->current = new Encoding::Chunked::Chunk(8);
    connection.encoder = chunked;
    Capture err(stderr);
    dump_connection(&connection);
    EXPECT_EQ(err.text(), std::string("State dump: dump:3\n  Sending 3000 with more blocks waiting\n"
                                      "  Has receiver\n  Is not marked closed\n  Chunked encoder:\n") +
                              c.lines);
    delete chunked;
  }
  connection.encoding = 7;
  connection.encoder = nullptr;
  Capture err(stderr);
  dump_connection(&connection);
  EXPECT_EQ(err.text(), "State dump: dump:3\n  Sending 3000 with more blocks waiting\n  Has receiver\n"
                        "  Is not marked closed\n");
}

// A peer that does not read lets the kernel take only part of a large block; the rest waits
// at the head of the queue and goes out once the peer reads.
TEST_F(PollTest, PartialSendsAgainstASlowReader) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  Connection* c = server.accepted[0];
  // Small buffers on both sides, so that loopback cannot take the whole block at once.
  int small = 4096;
  int window = 65536;
  setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  std::string data(2 << 20, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  Raw::send_raw_block(c, bytes(data), static_cast<uint32_t>(data.size()));
  Raw::send_raw_block(c, bytes("tail"), 4);
  // Without a reader the queue stalls with the big block partly sent.
  for (int i = 0; i < 20; ++i) poll(5);
  ASSERT_EQ(queue_length(c), 2u);
  uint64_t left = c->send_head->bytes.length();
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, data.size());

  std::string received;
  ASSERT_TRUE(pass_until([&] {
    peer.read_available(&received);
    return c->send_head == nullptr;
  }, 100000));
  while (received.size() < data.size() + 4 && peer.read_available(&received)) {
  }
  EXPECT_EQ(received.size(), data.size() + 4);
  EXPECT_TRUE(received == data + "tail");
}

TEST_F(PollTest, FlushWaitsForQueuedBytesOnly) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  // Nothing queued: no pass runs, so nothing pending is adopted.
  Listener* waiting = create_listener("127.0.0.1", "0", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(waiting, nullptr);
  flush();
  EXPECT_EQ(pending_state.listeners.back(), waiting);
  destroy_listener(waiting);

  Peer peer = server.connect_peer();
  std::string data(3000000, 'f');
  Raw::send_raw_block(server.accepted[0], bytes(data), static_cast<uint32_t>(data.size()));
  Raw::send_raw_block(server.accepted[0], bytes("!"), 1);
  // The peer reads on a thread of its own while the loop runs in flush.
  std::string received;
  std::thread reader([&] {
    char chunk[65536];
    while (received.size() < data.size() + 1) {
      ssize_t n = recv(peer.fd(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      received.append(chunk, static_cast<size_t>(n));
    }
  });
  flush();
  EXPECT_EQ(server.accepted[0]->send_head, nullptr);
  reader.join();
  EXPECT_EQ(received.size(), data.size() + 1);
}

TEST_F(PollTest, FlushStopsWaitingForAConnectionThatFails) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  Peer peer = server.connect_peer();
  Connection* c = server.accepted[0];
  int small = 4096;
  setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string data(4 << 20, 'x');
  Raw::send_raw_block(c, bytes(data), static_cast<uint32_t>(data.size()));
  for (int i = 0; i < 3; ++i) poll(5);
  peer.reset();
  flush();  // bounded by the test's alarm
  EXPECT_EQ(server.closed.size(), 1u);
  EXPECT_TRUE(server.listener->connections.empty());
}

TEST_F(PollTest, ClientsAreServedAndClosedLikeConnections) {
  TempDir dir;
  std::string path = dir.file("server");
  std::vector<Connection*> accepted;
  Listener* listener = create_listener(path.c_str(), nullptr,
                                       [&](void*, Connection* c) -> void* {
                                         accepted.push_back(c);
                                         Raw::register_raw_receiver(c, collect);
                                         return nullptr;
                                       },
                                       nullptr);
  ASSERT_NE(listener, nullptr);
  int closes = 0;
  int context = 0;
  Client* client = create_client(path.c_str(), &context, [&](void* ctx, Connection* c) {
    EXPECT_EQ(ctx, &context);
    EXPECT_EQ(c->name, path);
    ++closes;
  });
  ASSERT_NE(client, nullptr);
  g_received.clear();
  Raw::send_raw_block(client, bytes("from client"), 11);
  mark_close(client);
  ASSERT_TRUE(pass_until([&] { return closes == 1; }));
  EXPECT_TRUE(running_state.clients.empty());
  ASSERT_TRUE(pass_until([&] { return g_received == "from client" && listener->connections.empty(); }));
  destroy_listener(listener);
}

TEST_F(PollTest, ClosingLinesUnderDebug) {
  auto child = run_in_child("DEBUG", [] {
    Server server("srv");
    ASSERT_NE(server.listener, nullptr);
    std::string port = std::to_string(server.port);
    Client* client = create_client("127.0.0.1", port.c_str(), nullptr, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(pass_until([&] { return server.accepted.size() == 1; }));
    printf("accepted=%s\n", server.accepted[0]->name.c_str());
    fflush(stdout);
    mark_close(server.accepted[0]);
    mark_close(client);
    ASSERT_TRUE(pass_until([&] { return running_state.clients.empty() && server.closed.size() == 1; }));
  });
  ASSERT_EQ(child.status, 0) << child.out << child.err;
  size_t at = child.out.find("accepted=");
  ASSERT_NE(at, std::string::npos);
  std::string name = child.out.substr(at + 9, child.out.find('\n', at) - at - 9);
  EXPECT_NE(child.out.find("New connection on 'srv' named '" + name + "'.\n"), std::string::npos);
  EXPECT_NE(child.out.find("Closing connection on 'srv' named '" + name + "'.\n"), std::string::npos);
  EXPECT_NE(child.out.find("Closing connection '127.0.0.1:"), std::string::npos);
}

// Unset callbacks are skipped, and a callback that throws leaves everything consistent for
// the next pass.
TEST_F(PollTest, MissingAndThrowingCallbacks) {
  Listener* bare = create_listener("127.0.0.1", "0", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  Peer quiet = Peer::tcp(bound_port(bare->fd));
  ASSERT_TRUE(pass_until([&] { return bare->connections.size() == 1; }));
  mark_close(bare->connections.front());
  ASSERT_TRUE(pass_until([&] { return bare->connections.empty(); }));
  destroy_listener(bare);

  Server server;
  ASSERT_NE(server.listener, nullptr);
  server.receiver = [](const uint8_t*, uint32_t, void*, Connection*) { throw Error(Error::io_failure, "boom"); };
  Peer peer = server.connect_peer();
  peer.write_all("x");
  bool thrown = false;
  for (int i = 0; i < 100 && !thrown; ++i) {
    try {
      poll(10);
    } catch (const Error&) {
      thrown = true;
    }
  }
  ASSERT_TRUE(thrown);
  EXPECT_TRUE(server.listed(server.accepted[0]));

  Raw::register_raw_receiver(server.accepted[0], collect);
  server.listener->on_close = [](void*, Connection*) { throw 42; };
  mark_close(server.accepted[0]);
  EXPECT_THROW(poll(0), int);
  EXPECT_TRUE(server.listener->connections.empty());
  // The loop goes on after the failed pass.
  Peer next = server.connect_peer();
  EXPECT_EQ(server.listener->connections.size(), 1u);
}

TEST_F(PollTest, CallbacksMayCreateObjectsServedFromTheNextPass) {
  Server server;
  ASSERT_NE(server.listener, nullptr);
  TempDir dir;
  std::string path = dir.file("made-in-callback");
  Listener* made = nullptr;
  server.listener->on_accept = [&](void*, Connection* c) -> void* {
    made = create_listener(path.c_str(), nullptr, nullptr, nullptr);
    server.accepted.push_back(c);
    return nullptr;
  };
  Peer peer = server.connect_peer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(pending_state.listeners.back(), made);
  poll(0);
  EXPECT_EQ(running_state.listeners.back(), made);
  destroy_listener(made);
}

TEST_F(PollTest, PassCannotBeEnteredFromInsideAPass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Server server;
        server.listener->on_accept = [](void*, Connection*) -> void* {
          poll(0);
          return nullptr;
        };
        Peer peer = Peer::tcp(server.port);
        for (int i = 0; i < 100; ++i) poll(10);
      },
      "Assertion `!detail::pass_running' failed");
}

}  // namespace
