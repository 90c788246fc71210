// Unix-domain datagram endpoints.
#include <fcntl.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "socketio_test_util.h"
#include "support/probes.h"
#include "support/subprocess.h"

namespace {

using namespace SocketASync;
using socketio_test::Capture;
using socketio_test::pass_until;
using socketio_test::Peer;
using socketio_test::run_in_child;
using test_support::TempDir;

// One delivery, with each callback argument copied out so it can be checked after the callback
// returns.
struct Received {
  std::string payload;
  std::string sender;
  void* context;
  EndPoint* endpoint;
};

// Collects what an endpoint delivers.
struct Inbox {
  std::vector<Received> messages;
  ReceiveCallback callback() {
    // The lambda captures this, so the Inbox must stay alive while any endpoint using the callback
    // can still deliver.
    return [this](void* context, const uint8_t* payload, uint16_t length, const char* sender,
                  EndPoint* endpoint) {
      // Building from pointer and length keeps empty payloads and any embedded zero bytes.
      messages.push_back(Received{std::string(reinterpret_cast<const char*>(payload), length),
                                  sender, context, endpoint});
    };
  }
};

// The address record of a Unix-domain socket at path.
// REQUIRES: path is shorter than sun_path.
struct sockaddr_un unix_address(const std::string& path) {
  struct sockaddr_un address;
  // Zeroing first leaves sun_path terminated after the copied path.
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, path.c_str());
  return address;
}

class EndpointTest : public socketio_test::LayerTest {
 protected:
  // Sends a datagram from a plain socket, bound to from_path unless it is empty.
  void send_plain(const std::string& to, const std::string& datagram, const std::string& from_path = "") {
    // Raising SO_SNDBUF to 1 MiB lets 64 KiB and larger datagrams through sendto, so size tests
    // reach the endpoint instead of failing here.
    Peer sender(socket(AF_UNIX, SOCK_DGRAM, 0));
    int room = 1 << 20;
    setsockopt(sender.fd(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    struct sockaddr_un address;
    if (!from_path.empty()) {
      address = unix_address(from_path);
      ASSERT_EQ(bind(sender.fd(), reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
    }
    address = unix_address(to);
    ASSERT_EQ(sendto(sender.fd(), datagram.data(), datagram.size(), 0,
                     reinterpret_cast<struct sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(datagram.size()))
        << strerror(errno);
    // The bound path is removed once the datagram is queued; the sender name already travels with
    // it.
    if (!from_path.empty()) unlink(from_path.c_str());
  }

  TempDir dir;
};

// A view of the string's bytes, not a copy, so it is valid only while the string lives; a
// temporary lasts through the call it is passed to.
const uint8_t* bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

TEST_F(EndpointTest, PrefixedDatagramCarriesQernBeforeThePayload) {
  Inbox prefixed_inbox, raw_inbox;
  int context = 0;
  std::string a = dir.file("a"), b = dir.file("b"), r = dir.file("r");
  EndPoint* sender = endpoint_create(a.c_str(), nullptr, nullptr);
  EndPoint* prefixed = endpoint_create(b.c_str(), &context, prefixed_inbox.callback());
  EndPoint* raw = endpoint_create(r.c_str(), nullptr, raw_inbox.callback(), true);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(prefixed, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(prefixed->name, b);
  // A new endpoint is appended to pending_state rather than running_state.
  EXPECT_EQ(pending_state.endpoints.back(), raw);

  // A default send puts the four bytes QERN in front; the prefixed endpoint strips them and the
  // raw one delivers them untouched.
  EXPECT_TRUE(endpoint_sendto(sender, b.c_str(), bytes("hello"), 5));
  EXPECT_TRUE(endpoint_sendto(sender, r.c_str(), bytes("hello"), 5));
  ASSERT_TRUE(pass_until([&] { return prefixed_inbox.messages.size() == 1 && raw_inbox.messages.size() == 1; }));
  EXPECT_EQ(prefixed_inbox.messages[0].payload, "hello");
  EXPECT_EQ(prefixed_inbox.messages[0].sender, a);
  EXPECT_EQ(prefixed_inbox.messages[0].context, &context);
  EXPECT_EQ(prefixed_inbox.messages[0].endpoint, prefixed);
  EXPECT_EQ(raw_inbox.messages[0].payload, "QERNhello");

  // A raw endpoint sends without the prefix, unless the send asks for it.
  EXPECT_TRUE(endpoint_sendto(raw, r.c_str(), bytes("bare"), 4));
  // Passing false asks for the prefix even from a raw endpoint, and true suppresses it.
  EXPECT_TRUE(endpoint_sendto(raw, r.c_str(), bytes("tagged"), 6, false));
  EXPECT_TRUE(endpoint_sendto(raw, b.c_str(), bytes(""), 0, false));
  ASSERT_TRUE(pass_until([&] { return raw_inbox.messages.size() == 3 && prefixed_inbox.messages.size() == 2; }));
  EXPECT_EQ(raw_inbox.messages[1].payload, "bare");
  EXPECT_EQ(raw_inbox.messages[2].payload, "QERNtagged");
  EXPECT_EQ(prefixed_inbox.messages[1].payload, "");  // exactly "QERN"
  EXPECT_EQ(prefixed_inbox.messages[1].sender, r);
}

TEST_F(EndpointTest, PayloadSizeLimits) {
  Inbox raw_inbox;
  std::string a = dir.file("a"), r = dir.file("r");
  EndPoint* sender = endpoint_create(a.c_str(), nullptr, nullptr);
  EndPoint* raw = endpoint_create(r.c_str(), nullptr, raw_inbox.callback(), true);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(raw, nullptr);
  // 65531 payload bytes plus the 4-byte prefix give 65535, the largest value a uint16_t length
  // holds; 65532 would need 65536.
  std::string largest(65531, 'x');
  largest[0] = 'F';
  largest.back() = 'L';
  std::string too_large(65532, 'y');
  Capture err(stderr);
  EXPECT_TRUE(endpoint_sendto(sender, r.c_str(), bytes(largest), 65531));
  // Oversized sends fail with or without the prefix, and nothing is printed to stderr.
  EXPECT_FALSE(endpoint_sendto(sender, r.c_str(), bytes(too_large), 65532));
  EXPECT_FALSE(endpoint_sendto(sender, r.c_str(), bytes(too_large), 65532, true));
  EXPECT_FALSE(endpoint_sendto(sender, r.c_str(), bytes(too_large), 65535, true));
  EXPECT_TRUE(endpoint_sendto(sender, r.c_str(), bytes("end"), 3, true));
  ASSERT_TRUE(pass_until([&] { return raw_inbox.messages.size() == 2; }));
  // Extra passes confirm that none of the refused sends arrives late.
  for (int i = 0; i < 3; ++i) poll(0);
  ASSERT_EQ(raw_inbox.messages.size(), 2u);
  EXPECT_EQ(raw_inbox.messages[0].payload.size(), 65535u);
  EXPECT_EQ(raw_inbox.messages[0].payload, "QERN" + largest);
  EXPECT_EQ(raw_inbox.messages[1].payload, "end");
  EXPECT_EQ(err.text(), "");
}

TEST_F(EndpointTest, DatagramLargerThanTheRoomIsDroppedNotCut) {
  Inbox raw_inbox;
  std::string r = dir.file("r");
  EndPoint* raw = endpoint_create(r.c_str(), nullptr, raw_inbox.callback(), true);
  ASSERT_NE(raw, nullptr);
  poll(0);
  // 65536 bytes exceed the receive room, so that datagram is dropped whole; the next one, 65535
  // bytes, arrives intact.
  send_plain(r, std::string(65536, 'z'));
  send_plain(r, std::string(65535, 'w'));
  ASSERT_TRUE(pass_until([&] { return raw_inbox.messages.size() == 1; }));
  EXPECT_EQ(raw_inbox.messages[0].payload, std::string(65535, 'w'));
}

TEST_F(EndpointTest, PrefixRulesDropForeignDatagrams) {
  std::string b = dir.file("b");
  auto child = run_in_child("DEBUG", [&] {
    Inbox inbox;
    EndPoint* prefixed = endpoint_create(b.c_str(), nullptr, inbox.callback());
    ASSERT_NE(prefixed, nullptr);
    poll(0);
    // A datagram shorter than the prefix: under DEBUG nothing is printed, and under TRACE it is
    // reported as a failed receive.
    send_plain(b, "QER");
    send_plain(b, "ABCDpayload");
    send_plain(b, "QERNok");
    // Up to 50 polls of 10 ms, ending early once the valid datagram arrives.
    for (int i = 0; i < 50 && inbox.messages.empty(); ++i) poll(10);
    ASSERT_EQ(inbox.messages.size(), 1u);
    EXPECT_EQ(inbox.messages[0].payload, "ok");
  });
  EXPECT_EQ(child.status, 0) << child.out;
  // Only the wrong-prefix datagram writes to stderr; the short one is silent at this level.
  EXPECT_EQ(child.out, " --- Socket IO debugging enabled ---\nEndPoint '" + b + "' opened.\n");
  EXPECT_EQ(child.err, "EndPoint '" + b + "' received message with incorrect prefix!\n");

  auto traced = run_in_child("TRACE", [&] {
    EndPoint* prefixed = endpoint_create(b.c_str(), nullptr, nullptr);
    ASSERT_NE(prefixed, nullptr);
    poll(0);
    send_plain(b, "QER");
    for (int i = 0; i < 5; ++i) poll(10);
  });
  EXPECT_EQ(traced.out, " --- Socket IO tracing enabled ---\nEndPoint '" + b + "' opened.\n" +
                            "EndPoint '" + b + "' received message from ''.\n");
  EXPECT_EQ(traced.err, "EndPoint '" + b + "' failed to receive.\n");
}

TEST_F(EndpointTest, SenderPathIsEmptyForUnboundAndCutForFullFields) {
  Inbox inbox;
  std::string r = dir.file("r");
  EndPoint* raw = endpoint_create(r.c_str(), nullptr, inbox.callback(), true);
  ASSERT_NE(raw, nullptr);
  poll(0);
  send_plain(r, "anonymous");
  // A path that fills the whole field, with no room for a terminator.
  std::string full = socketio_test::path_of_length(dir.path(), sizeof(sockaddr_un::sun_path));
  {
    Peer sender(socket(AF_UNIX, SOCK_DGRAM, 0));
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // memcpy, not strcpy, because the path fills sun_path and leaves no room for a terminator.
    memcpy(address.sun_path, full.data(), full.size());
    ASSERT_EQ(bind(sender.fd(), reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
    struct sockaddr_un to = unix_address(r);
    ASSERT_EQ(sendto(sender.fd(), "full", 4, 0, reinterpret_cast<struct sockaddr*>(&to), sizeof to), 4);
    unlink(full.c_str());
  }
  ASSERT_TRUE(pass_until([&] { return inbox.messages.size() == 2; }));
  EXPECT_EQ(inbox.messages[0].sender, "");
  EXPECT_EQ(inbox.messages[1].payload, "full");
  // The sender name is read up to the field's length, so an unterminated full path still comes
  // back whole.
  EXPECT_EQ(inbox.messages[1].sender, full);
}

TEST_F(EndpointTest, CreationAndSendFailures) {
  std::string path104 = socketio_test::path_of_length(dir.path(), 104);
  std::string a = dir.file("a");
  std::string nobody = dir.file("nobody");
  std::string regular = dir.file("regular");
  test_support::write_file(regular, "keep");
  {
    Capture err(stderr);
    EXPECT_EQ(endpoint_create(path104.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(endpoint_create(regular.c_str(), nullptr, nullptr), nullptr);
    EndPoint* sender = endpoint_create(a.c_str(), nullptr, nullptr);
    ASSERT_NE(sender, nullptr);
    // A target path that is too long prints the length message; a missing target fails silently
    // outside DEBUG.
    EXPECT_FALSE(endpoint_sendto(sender, path104.c_str(), bytes("x"), 1));
    EXPECT_FALSE(endpoint_sendto(sender, nobody.c_str(), bytes("x"), 1));
    EXPECT_EQ(err.text(), "Unix domain socket path is to long (104)!\n"
                          "Unable to bind socket to '" + regular + "': " + strerror(EADDRINUSE) + "\n" +
                          "Unix domain socket path is to long (104)!\n");
  }
  // A failed bind on a regular file leaves that file's contents alone.
  EXPECT_EQ(test_support::read_file(regular), "keep");

  auto child = run_in_child("DEBUG", [&] {
    EndPoint* sender = endpoint_create(dir.file("c").c_str(), nullptr, nullptr);
    ASSERT_NE(sender, nullptr);
    EXPECT_FALSE(endpoint_sendto(sender, nobody.c_str(), bytes("x"), 1));
  });
  // Under DEBUG the failed send names both endpoints and the errno text.
  EXPECT_EQ(child.err, "EndPoint '" + dir.file("c") + "' failed to send to '" + nobody + "': " +
                           strerror(ENOENT) + "\n");
}

TEST_F(EndpointTest, StaleSocketFileIsReplacedAndDescriptorIsFlagged) {
  Inbox inbox;
  std::string r = dir.file("r");
  EndPoint* first = endpoint_create(r.c_str(), nullptr, nullptr, true);
  ASSERT_NE(first, nullptr);
  int before = test_support::open_descriptors();
  // A live endpoint keeps its path.
  {
    Capture err(stderr);
    // Binding to a live endpoint's path fails with EADDRINUSE.
    EXPECT_EQ(endpoint_create(r.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(err.text(), "Unable to bind socket to '" + r + "': " + strerror(EADDRINUSE) + "\n");
  }
  // The descriptor of the failed create is closed, so the count does not grow.
  EXPECT_EQ(test_support::open_descriptors(), before);
  endpoint_destroy(first);
  poll(0);
  EXPECT_TRUE(running_state.endpoints.empty());
  EXPECT_EQ(access(r.c_str(), F_OK), 0);  // the file stays behind

  // The socket file left by the destroyed endpoint is replaced, so the path can be bound again.
  EndPoint* second = endpoint_create(r.c_str(), nullptr, inbox.callback(), true);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(fcntl(second->fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(second->fd, F_GETFL) & O_NONBLOCK, 0);
  send_plain(r, "again");
  ASSERT_TRUE(pass_until([&] { return inbox.messages.size() == 1; }));
}

TEST_F(EndpointTest, NothingIsDeliveredAfterDestroy) {
  Inbox inbox;
  std::string r = dir.file("r");
  EndPoint* raw = endpoint_create(r.c_str(), nullptr, inbox.callback(), true);
  ASSERT_NE(raw, nullptr);
  poll(0);
  // The datagram is already queued in the socket when the endpoint is destroyed, yet the callback
  // never runs.
  send_plain(r, "late");
  endpoint_destroy(raw);
  for (int i = 0; i < 3; ++i) poll(10);
  EXPECT_TRUE(inbox.messages.empty());
  EXPECT_TRUE(running_state.endpoints.empty());
}

// The callable that is running must outlive its own call; the sanitizer run checks it.
TEST_F(EndpointTest, DestroyFromInsideItsOwnCallback) {
  std::string r = dir.file("r");
  int calls = 0;
  std::string big_capture(1000, 'c');  // kept in the callable's own storage
  EndPoint* raw = endpoint_create(
      r.c_str(), nullptr,
      [&calls, big_capture](void*, const uint8_t*, uint16_t, const char*, EndPoint* self) {
        // Destroying marks the endpoint closing, but self is still readable for the rest of this
        // call.
        endpoint_destroy(self);
        ++calls;
        EXPECT_EQ(big_capture.size(), 1000u);
        EXPECT_TRUE(self->closing);
      },
      true);
  ASSERT_NE(raw, nullptr);
  poll(0);
  send_plain(r, "one");
  // The second datagram must not be delivered, because the endpoint was destroyed while handling
  // the first.
  send_plain(r, "two");
  ASSERT_TRUE(pass_until([&] { return calls == 1; }));
  for (int i = 0; i < 3; ++i) poll(10);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(running_state.endpoints.empty());
}

}  // namespace
