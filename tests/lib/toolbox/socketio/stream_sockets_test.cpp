// Creating and destroying listeners and clients.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "socketio_test_util.h"
#include "support/probes.h"
#include "support/subprocess.h"
#include "toolbox/socketio_diagnostics.h"

namespace {

using namespace SocketASync;
using socketio_test::bound_port;
using socketio_test::Capture;
using socketio_test::pass_until;
using socketio_test::Peer;
using socketio_test::run_in_child;
using test_support::TempDir;

using StreamSocketsTest = socketio_test::LayerTest;

// Accept callback that gives every accepted connection a null context; paired with ignore_close
// where a test needs no per-connection state and no close notice.
void* no_context(void*, Connection*) { return nullptr; }
void ignore_close(void*, Connection*) {}

// True only when both the descriptor flag FD_CLOEXEC (read with F_GETFD) and the status flag
// O_NONBLOCK (read with F_GETFL) are set; they live in different flag sets, so one fcntl call
// cannot check both.
bool is_cloexec_nonblock(int fd) {
  return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0 && (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
}

// Compares by pointer identity, so it tells whether this very object is still in the pending
// registry.
bool pending_listener(Listener* listener) {
  auto& list = pending_state.listeners;
  return std::find(list.begin(), list.end(), listener) != list.end();
}

// Produces the resolver's own message for host under numeric-only IPv4 stream hints, so the
// expected stderr text follows the C library's wording instead of a fixed string. The result list
// is freed only when the lookup succeeded, the only case in which getaddrinfo returns one.
std::string resolver_text(const char* host) {
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* results = nullptr;
  int code = getaddrinfo(host, "80", &hints, &results);
  if (code == 0) freeaddrinfo(results);
  return gai_strerror(code);
}

// Service "0" lets the kernel choose a free port, so bound_port must report a nonzero one. Each
// new listener is appended at the back of the pending registry, which the second creation checks
// again.
TEST_F(StreamSocketsTest, TcpListenerIsOpenPendingAndNamed) {
  int context = 0;
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, &context, no_context, ignore_close);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->name, "<no-name>");
  EXPECT_EQ(listener->context, &context);
  EXPECT_TRUE(is_cloexec_nonblock(listener->fd));
  EXPECT_TRUE(pending_listener(listener));
  EXPECT_EQ(pending_state.listeners.back(), listener);
  EXPECT_NE(bound_port(listener->fd), 0);

  Listener* named = create_listener("127.0.0.1", "0", "api", nullptr, no_context, ignore_close);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name, "api");
  EXPECT_EQ(pending_state.listeners.back(), named);
  destroy_listener(listener);
  destroy_listener(named);
}

// Debug lines depend on process-wide flags, so creation runs in a child with the flag set. The
// child prints its own fd and port line between the two creations, which pins the order: the
// listener's open line, then that line, then the client's connect line.
TEST_F(StreamSocketsTest, DebugLinesOfCreation) {
  auto child = run_in_child("DEBUG", [] {
    Listener* listener = create_listener("127.0.0.1", "0", nullptr, nullptr, no_context, ignore_close);
    ASSERT_NE(listener, nullptr);
    std::string port = std::to_string(bound_port(listener->fd));
    printf("fd=%d port=%s\n", listener->fd, port.c_str());
    // Flushed so the line reaches the captured output before anything the client's creation
    // writes.
    fflush(stdout);
    Client* client = create_client("127.0.0.1", port.c_str(), nullptr, ignore_close);
    ASSERT_NE(client, nullptr);
  });
  ASSERT_EQ(child.status, 0) << child.out << child.err;
  // Descriptor and port differ from run to run, so they are read back from the child's line; %15s
  // keeps the port within the 16-byte array, leaving room for the NUL.
  int fd = -1;
  char port[16] = {0};
  const char* facts = strstr(child.out.c_str(), "fd=");
  ASSERT_NE(facts, nullptr);
  ASSERT_EQ(sscanf(facts, "fd=%d port=%15s", &fd, port), 2);
  EXPECT_EQ(child.out, " --- Socket IO debugging enabled ---\n"
                       "Socket open: 0 -> " + std::to_string(fd) + " [<no-name>].\n" +
                       "fd=" + std::to_string(fd) + " port=" + port + "\n" +
                       "Client '127.0.0.1:" + port + "' connected.\n");
  // Nothing may go to stderr, since both creations succeed.
  EXPECT_EQ(child.err, "");
}

TEST_F(StreamSocketsTest, OnlyNumericIpv4HostsResolve) {
  // A name, an IPv6 literal and a malformed dotted quad: none is a numeric IPv4 address, so both
  // creation forms return null for each.
  for (const char* host : {"localhost", "::1", "127.0.0.1.5"}) {
    SCOPED_TRACE(host);
    Capture err(stderr);
    EXPECT_EQ(create_listener(host, "0", nullptr, nullptr, no_context, ignore_close), nullptr);
    EXPECT_EQ(create_client(host, "80", nullptr, ignore_close), nullptr);
    // Each iteration expects two lines on stderr from the two failing calls, both carrying the
    // resolver's text for this host.
    std::string text = resolver_text(host);
    EXPECT_EQ(err.text(), "Error by getaddrinfo: " + text + "\nUnable to get address info: " + text + "\n");
  }
  // Failed creations leave nothing registered.
  EXPECT_TRUE(pending_state.listeners.empty());
  EXPECT_TRUE(pending_state.clients.empty());
}

// The second listener asks for the port the first holds, so bind fails with EADDRINUSE. The
// unchanged descriptor count shows the socket it opened was closed on failure, and the message
// names the service in brackets.
TEST_F(StreamSocketsTest, ListenerBindFailureNamesTheService) {
  Listener* first = create_listener("127.0.0.1", "0", nullptr, nullptr, no_context, ignore_close);
  ASSERT_NE(first, nullptr);
  std::string port = std::to_string(bound_port(first->fd));
  Capture err(stderr);
  int before = test_support::open_descriptors();
  EXPECT_EQ(create_listener("127.0.0.1", port.c_str(), nullptr, nullptr, no_context, ignore_close),
            nullptr);
  EXPECT_EQ(test_support::open_descriptors(), before);
  EXPECT_EQ(err.text(), "Socket[" + port + "] not open: " + strerror(EADDRINUSE) + "\n");
  destroy_listener(first);
}

// A server that closed first leaves its side of the connection waiting out the close; the
// next listener on the same port must not be refused for it.
TEST_F(StreamSocketsTest, PortOfAClosedListenerIsReusedAtOnce) {
  // The accept callback marks every connection for closing at once, so the server side ends the
  // connection first and its socket is the one left waiting out the close.
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, nullptr,
                                       [](void*, Connection* c) -> void* {
                                         mark_close(c);
                                         return nullptr;
                                       },
                                       ignore_close);
  ASSERT_NE(listener, nullptr);
  uint16_t port = bound_port(listener->fd);
  {
    Peer peer = Peer::tcp(port);
    // The first wait covers the acceptance. The second covers the close mark being carried out and
    // the connection leaving the list.
    ASSERT_TRUE(pass_until([&] { return !listener->connections.empty(); }));
    ASSERT_TRUE(pass_until([&] { return listener->connections.empty(); }));
    std::string rest;
    EXPECT_EQ(peer.read_to_end(&rest), 0);  // our side ended first
  }
  // The listener is destroyed and its port requested again only once the layer reports no
  // lingering sockets, so the retry meets the state the comment above describes and not a close
  // still under way.
  ASSERT_TRUE(pass_until([] { return lingering_count() == 0; }));
  destroy_listener(listener);
  std::string service = std::to_string(port);
  Listener* again = create_listener("127.0.0.1", service.c_str(), nullptr, nullptr, no_context,
                                    ignore_close);
  ASSERT_NE(again, nullptr);
  destroy_listener(again);
}

// A client created from host and service is named "host:service". It starts with no receiver and
// not closing, and goes to the back of the pending client registry. It is left open for the
// fixture's TearDown to close.
TEST_F(StreamSocketsTest, ClientIsNamedHostAndServiceAndOpen) {
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, nullptr, no_context, ignore_close);
  ASSERT_NE(listener, nullptr);
  std::string port = std::to_string(bound_port(listener->fd));
  int context = 0;
  Client* client = create_client("127.0.0.1", port.c_str(), &context, ignore_close);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->name, "127.0.0.1:" + port);
  EXPECT_EQ(client->context, &context);
  EXPECT_FALSE(client->has_receiver);
  EXPECT_FALSE(client->closing);
  EXPECT_TRUE(is_cloexec_nonblock(client->fd));
  EXPECT_EQ(pending_state.clients.back(), client);
  destroy_listener(listener);
}

TEST_F(StreamSocketsTest, ClientToAClosedPortFailsQuietlyUnlessDebugging) {
  // The refusing port's text is the service string used in every form below.
  test_support::RefusingPort refusing;
  std::string port = refusing.text();
  {
    // Without the debug flag, a refused connection returns null and writes nothing.
    Capture err(stderr);
    EXPECT_EQ(create_client("127.0.0.1", port.c_str(), nullptr, ignore_close), nullptr);
    EXPECT_EQ(err.text(), "");
  }
  // With debugging on, each of the three client forms (host and service, Unix path, address
  // record) reports its failure on stderr in its own wording. The record form reaches the same
  // refused port through a loopback address record.
  auto child = run_in_child("DEBUG", [&] {
    EXPECT_EQ(create_client("127.0.0.1", port.c_str(), nullptr, ignore_close), nullptr);
    EXPECT_EQ(create_client("/nonexistent/socket", nullptr, ignore_close), nullptr);
    struct sockaddr_in address = test_support::loopback_address(static_cast<uint16_t>(std::stoi(port)));
    EXPECT_EQ(create_client(reinterpret_cast<struct sockaddr*>(&address), sizeof address, nullptr,
                            ignore_close),
              nullptr);
  });
  EXPECT_EQ(child.status, 0) << child.out;
  std::string refused = strerror(ECONNREFUSED);
  EXPECT_EQ(child.err, "Unable to connect to 127.0.0.1:" + port + ": " + refused + "\n" +
                           "Unable to connect socket to '/nonexistent/socket': " +
                           strerror(ENOENT) + "\n" + "Unable to connect: " + refused + "\n");
}

// The 103-byte path succeeds both for the listener and for a client that connects to it at once.
// The 104-byte path is refused by both, with a message and null.
TEST_F(StreamSocketsTest, UnixPathsMustBeShorterThan104Bytes) {
  TempDir dir;
  std::string path103 = socketio_test::path_of_length(dir.path(), 103);
  std::string path104 = socketio_test::path_of_length(dir.path(), 104);

  Capture err(stderr);
  Listener* listener = create_listener(path103.c_str(), nullptr, no_context, ignore_close);
  EXPECT_NE(listener, nullptr);
  EXPECT_NE(create_client(path103.c_str(), nullptr, ignore_close), nullptr);
  EXPECT_EQ(create_listener(path104.c_str(), nullptr, no_context, ignore_close), nullptr);
  EXPECT_EQ(create_client(path104.c_str(), nullptr, ignore_close), nullptr);
  // One line comes from the listener call, then one from the client call, each giving the refused
  // length.
  EXPECT_EQ(err.text(), "Unix domain socket path is too long (104)!\n"
                        "Unix domain socket path is to long (104)!\n");
  // EXPECT_NE does not end the test, so the checks that read the listener are guarded. The client
  // is reached through the back of the pending registry, since its pointer was not kept.
  if (listener != nullptr) {
    EXPECT_EQ(listener->name, path103);
    EXPECT_EQ(pending_state.clients.back()->name, path103);
    EXPECT_TRUE(is_cloexec_nonblock(listener->fd));
    EXPECT_TRUE(is_cloexec_nonblock(pending_state.clients.back()->fd));
    destroy_listener(listener);
  }
}

// Linux would bind the empty path as an abstract name of its own choosing.
TEST_F(StreamSocketsTest, EmptyUnixPathIsRefused) {
  // The empty path is used in four ways: listener, client, endpoint creation, and sending to it
  // from a valid endpoint. All four fail, but only two lines reach stderr, and afterwards the
  // registries hold just the valid sender.
  TempDir dir;
  std::string invalid = strerror(EINVAL);
  Capture err(stderr);
  EXPECT_EQ(create_listener("", nullptr, no_context, ignore_close), nullptr);
  EXPECT_EQ(create_client("", nullptr, ignore_close), nullptr);
  EXPECT_EQ(endpoint_create("", nullptr, nullptr), nullptr);
  EndPoint* sender = endpoint_create(dir.file("sender").c_str(), nullptr, nullptr);
  ASSERT_NE(sender, nullptr);
  // The array holds "x" and its NUL; only the first byte is offered for sending.
  const uint8_t payload[] = "x";
  EXPECT_FALSE(endpoint_sendto(sender, "", payload, 1));
  EXPECT_EQ(err.text(), "Unable to bind socket to '': " + invalid + "\n" +
                            "Unable to bind socket to '': " + invalid + "\n");
  EXPECT_EQ(pending_state.listeners.size(), 0u);
  EXPECT_EQ(pending_state.clients.size(), 0u);
  EXPECT_EQ(pending_state.endpoints.size(), 1u);
}

// What is found at a Unix listener's path decides whether the listener may take it.
TEST_F(StreamSocketsTest, OnlyAStaleSocketFileIsReplaced) {
  TempDir dir;
  std::string live_path = dir.file("live");
  // A live listener holds this path for the last case, which must be refused without disturbing
  // it.
  Listener* live = create_listener(live_path.c_str(), nullptr, no_context, ignore_close);
  ASSERT_NE(live, nullptr);

  struct Case {
    const char* what;
    std::string path;
    std::string error;  // "" when the listener takes the path
  };
  std::string stale = dir.file("stale");
  {
    // Binding creates the socket file; closing the socket at the end of the block leaves the file
    // with nothing serving it.
    Peer old(socket(AF_UNIX, SOCK_STREAM, 0));
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(bind(old.fd(), reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
  }  // closed: the file stays behind, as after a crash
  std::string regular = dir.file("regular");
  test_support::write_file(regular, "keep me");
  std::string directory = dir.file("directory");
  mkdir(directory.c_str(), 0700);

  // A stale socket file is replaced silently. A regular file or a directory is kept and refused
  // with EEXIST. A socket that still serves is refused with EADDRINUSE. Every refusal is reported
  // as a failed unlink.
  const Case cases[] = {
      {"stale socket", stale, ""},
      {"regular file", regular, strerror(EEXIST)},
      {"directory", directory, strerror(EEXIST)},
      {"socket in use", live_path, strerror(EADDRINUSE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capture err(stderr);
    Listener* listener = create_listener(c.path.c_str(), nullptr, no_context, ignore_close);
    if (c.error.empty()) {
      ASSERT_NE(listener, nullptr);
      EXPECT_EQ(err.text(), "");
      // Connecting proves the listener really serves the path it took.
      Peer peer = Peer::unix_stream(c.path);
      destroy_listener(listener);
    } else {
      EXPECT_EQ(listener, nullptr);
      EXPECT_EQ(err.text(), "Unable to unlink '" + c.path + "': " + c.error + "\n");
    }
  }
  // The refused paths are intact afterwards: the file keeps its contents, the directory exists,
  // and the live listener still accepts connections.
  EXPECT_EQ(test_support::read_file(regular), "keep me");
  struct stat status;
  EXPECT_EQ(stat(directory.c_str(), &status), 0);
  Peer still_served = Peer::unix_stream(live_path);
  destroy_listener(live);
}

TEST_F(StreamSocketsTest, AddressRecordFormsAreAnonymous) {
  struct sockaddr_in address = test_support::loopback_address(0);
  // The record carries port 0 and so gets an ephemeral port. Its name is "<anonymous>" because
  // there is no host or service text to name it by.
  Listener* listener = create_listener(reinterpret_cast<struct sockaddr*>(&address), sizeof address,
                                       nullptr, no_context, ignore_close);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->name, "<anonymous>");
  EXPECT_TRUE(is_cloexec_nonblock(listener->fd));

  // The record is then aimed at the bound port so the client reaches this listener; htons turns
  // the host-order port back into network order.
  address.sin_port = htons(bound_port(listener->fd));
  Client* client = create_client(reinterpret_cast<struct sockaddr*>(&address), sizeof address,
                                 nullptr, ignore_close);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->name, "<anonymous>");
  EXPECT_TRUE(is_cloexec_nonblock(client->fd));

  // A second listener on the same record fails with EADDRINUSE, and its message has no bracketed
  // service, unlike the text form's.
  Capture err(stderr);
  EXPECT_EQ(create_listener(reinterpret_cast<struct sockaddr*>(&address), sizeof address, nullptr,
                            no_context, ignore_close),
            nullptr);
  EXPECT_EQ(err.text(), std::string("Socket not open: ") + strerror(EADDRINUSE) + "\n");
  destroy_listener(listener);

  TempDir dir;
  struct sockaddr_un local;
  memset(&local, 0, sizeof local);
  local.sun_family = AF_UNIX;
  std::string path = dir.file("record");
  strcpy(local.sun_path, path.c_str());
  // An empty regular file occupies the path for the first round.
  test_support::write_file(path, "");
  for (int round = 0; round < 2; ++round) {
    // The first round finds a regular file (kept: bind fails), the second a stale socket.
    if (round == 1) {
      // The regular file is removed first, since bind will not create a socket file where a file
      // already exists.
      unlink(path.c_str());
      Peer old(socket(AF_UNIX, SOCK_STREAM, 0));
      ASSERT_EQ(bind(old.fd(), reinterpret_cast<struct sockaddr*>(&local), sizeof local), 0);
    }
    Capture quiet(stderr);
    Listener* unix_listener = create_listener(reinterpret_cast<struct sockaddr*>(&local),
                                              sizeof local, nullptr, no_context, ignore_close);
    std::string text = quiet.text();
    if (round == 0) {
      EXPECT_EQ(unix_listener, nullptr);
      // Unlike the path form, which reports a failed unlink with EEXIST, the record form reports
      // the bind's EADDRINUSE and keeps the file.
      EXPECT_EQ(text, std::string("Socket not open: ") + strerror(EADDRINUSE) + "\n");
    } else {
      ASSERT_NE(unix_listener, nullptr);
      EXPECT_EQ(text, "");
      destroy_listener(unix_listener);
    }
  }
}

TEST_F(StreamSocketsTest, ListenerDestroyedBeforeTheFirstPassIsNeverServed) {
  int accepted = 0;
  // The accept callback counts its calls through the context. It must never run, since the
  // listener is destroyed before any pass could accept.
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, &accepted,
                                       [](void* count, Connection*) -> void* {
                                         ++*static_cast<int*>(count);
                                         return nullptr;
                                       },
                                       ignore_close);
  ASSERT_NE(listener, nullptr);
  uint16_t port = bound_port(listener->fd);
  // The count drops by one because the listener's socket is closed at once, not at the next pass.
  int before = test_support::open_descriptors();
  destroy_listener(listener);
  EXPECT_EQ(test_support::open_descriptors(), before - 1);
  EXPECT_TRUE(pending_state.listeners.empty());
  // A pass after destroy must not move anything into the running registry. The port then refuses
  // connections, which Peer::tcp reports by throwing.
  poll(0);
  EXPECT_TRUE(running_state.listeners.empty());
  EXPECT_THROW(Peer::tcp(port), std::runtime_error);
  EXPECT_EQ(accepted, 0);
}

// Only a listener that the layer holds is destroyed: a second destroy (a caller error, caught
// only while no later listener has the freed address), or one of a listener the layer never
// had, reads and frees nothing (the sanitizer run watches the memory).
TEST_F(StreamSocketsTest, DestroyListenerLeavesAListenerItDoesNotHoldAlone) {
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, nullptr, no_context, ignore_close);
  ASSERT_NE(listener, nullptr);
  // After one pass the listener is held as running. The second destroy gets the freed pointer and
  // must close nothing more.
  poll(0);
  int before = test_support::open_descriptors();
  destroy_listener(listener);
  EXPECT_EQ(test_support::open_descriptors(), before - 1);
  destroy_listener(listener);
  EXPECT_EQ(test_support::open_descriptors(), before - 1);

  // This listener was never registered with the layer; it has an open socket and one connection in
  // its list. Destroy must leave both alone, so the test closes and frees them itself.
  auto stranger = std::make_unique<Listener>();
  stranger->fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(stranger->fd, -1);
  stranger->connections.push_back(new Connection);
  destroy_listener(stranger.get());
  EXPECT_NE(fcntl(stranger->fd, F_GETFD), -1) << "its descriptor was closed";
  EXPECT_EQ(stranger->connections.size(), 1u);
  close(stranger->fd);
  delete stranger->connections.front();
}

// The end mark of a framed message is a small block of its own: held back for the peer's
// acknowledgement it would cost a delayed acknowledgement per message.
TEST_F(StreamSocketsTest, TcpConnectionsSendSmallBlocksAtOnce) {
  // Reads TCP_NODELAY from the socket; nonzero means small writes go out without waiting.
  auto no_delay = [](int fd) {
    int value = 0;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
    return value != 0;
  };
  // Accepted connections are collected so the server side is checked as well as both client forms.
  std::vector<Connection*> accepted;
  Listener* listener = create_listener("127.0.0.1", "0", nullptr, nullptr,
                                       [&](void*, Connection* c) -> void* {
                                         accepted.push_back(c);
                                         return nullptr;
                                       },
                                       ignore_close);
  ASSERT_NE(listener, nullptr);
  uint16_t port = bound_port(listener->fd);
  std::string service = std::to_string(port);
  struct sockaddr_in address = test_support::loopback_address(port);
  Client* by_name = create_client("127.0.0.1", service.c_str(), nullptr, ignore_close);
  Client* by_record = create_client(reinterpret_cast<struct sockaddr*>(&address), sizeof address,
                                    nullptr, ignore_close);
  ASSERT_NE(by_name, nullptr);
  ASSERT_NE(by_record, nullptr);
  EXPECT_TRUE(no_delay(by_name->fd));
  EXPECT_TRUE(no_delay(by_record->fd));
  // Both clients connect to this listener, so exactly two connections are accepted.
  ASSERT_TRUE(pass_until([&] { return accepted.size() == 2; }));
  for (Connection* c : accepted) EXPECT_TRUE(no_delay(c->fd)) << c->name;
  destroy_listener(listener);
}

TEST_F(StreamSocketsTest, DestroyListenerClosesConnectionsInOrderOfAcceptance) {
  std::vector<std::string> closed;
  std::vector<void*> contexts;
  int tags[2] = {0, 1};
  int next_tag = 0;
  // The accept callback queues seven bytes on each connection and hands out the tags, in order of
  // acceptance, as contexts. The close callback records each connection's name and the context it
  // was given.
  Listener* listener = create_listener(
      "127.0.0.1", "0", nullptr, nullptr,
      [&](void*, Connection* c) -> void* {
        const uint8_t queued[] = "dropped";
        Raw::send_raw_block(c, queued, 7);
        return &tags[next_tag++];
      },
      [&](void* context, Connection* c) {
        closed.push_back(c->name);
        contexts.push_back(context);
      });
  ASSERT_NE(listener, nullptr);
  uint16_t port = bound_port(listener->fd);
  Peer first = Peer::tcp(port);
  ASSERT_TRUE(pass_until([&] { return listener->connections.size() == 1; }));
  // The second peer connects only after the first was accepted, which fixes the order of the
  // connection list.
  Peer second = Peer::tcp(port);
  ASSERT_TRUE(pass_until([&] { return listener->connections.size() == 2; }));
  std::vector<std::string> names;
  // Names are copied before destroy, while the connections are still in the listener's list.
  for (Connection* c : listener->connections) names.push_back(c->name);

  destroy_listener(listener);
  // Close callbacks ran in list order, each with the context its accept returned.
  EXPECT_EQ(closed, names);
  EXPECT_EQ(contexts, (std::vector<void*>{&tags[0], &tags[1]}));
  EXPECT_TRUE(running_state.listeners.empty());
  // Each peer sees an orderly end of stream.
  for (Peer* peer : {&first, &second}) {
    std::string rest;
    // The bytes read are not compared, so whether the queued bytes arrived is not part of the
    // check.
    EXPECT_EQ(peer->read_to_end(&rest), 0);
  }
}

// select cannot watch descriptors from 1024 on: every way a descriptor enters the layer
// refuses them and closes what it opened.
TEST_F(StreamSocketsTest, DescriptorsBeyondTheSelectLimitAreRefused) {
  TempDir dir;
  // Runs in a child because it raises the descriptor limit and fills the descriptor table. The
  // soft limit is raised to the hard one, and the hard one to at least 1100, so descriptors from
  // 1024 on exist. When the system refuses, the child prints SKIP and exits normally.
  auto child = run_in_child(nullptr, [&] {
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 1100) {
      limit.rlim_max = 1100;
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      printf("SKIP\n");
      return;
    }
    std::string unix_path = dir.file("low");
    // Both listeners are made before the filling, so their descriptors lie below 1024, and one
    // pass takes them into the running registry.
    Listener* tcp = create_listener("127.0.0.1", "0", "low", nullptr, no_context, ignore_close);
    Listener* local = create_listener(unix_path.c_str(), nullptr, no_context, ignore_close);
    ASSERT_NE(tcp, nullptr);
    ASSERT_NE(local, nullptr);
    std::string port = std::to_string(bound_port(tcp->fd));
    poll(0);

    // Fill every free descriptor below the limit.
    std::vector<int> fillers;
    // Opens /dev/null until a descriptor of 1024 or more comes back. That one is closed, and from
    // then on every new descriptor lands at 1024 or above.
    for (;;) {
      int fd = open("/dev/null", O_RDONLY);
      if (fd >= 1024) {
        close(fd);
        break;
      }
      fillers.push_back(fd);
    }
    // Each of the six creations below gets a descriptor beyond the limit and must refuse and close
    // it, so the count stays as it was.
    int before = test_support::open_descriptors();
    struct sockaddr_in address = test_support::loopback_address(0);
    EXPECT_EQ(create_listener("127.0.0.1", "0", "high", nullptr, no_context, ignore_close), nullptr);
    EXPECT_EQ(create_listener(dir.file("high").c_str(), nullptr, no_context, ignore_close), nullptr);
    EXPECT_EQ(create_listener(reinterpret_cast<struct sockaddr*>(&address), sizeof address, nullptr,
                              no_context, ignore_close),
              nullptr);
    EXPECT_EQ(create_client("127.0.0.1", port.c_str(), nullptr, ignore_close), nullptr);
    EXPECT_EQ(create_client(unix_path.c_str(), nullptr, ignore_close), nullptr);
    EXPECT_EQ(endpoint_create(dir.file("endpoint").c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(test_support::open_descriptors(), before);

    // An accepted descriptor beyond the limit is closed at once, and the peer sees the end.
    Peer peer = Peer::tcp(static_cast<uint16_t>(std::stoi(port)));
    for (int i = 0; i < 20 && tcp->connections.empty(); ++i) poll(10);
    EXPECT_TRUE(tcp->connections.empty());
    std::string rest;
    peer.read_to_end(&rest);
    EXPECT_EQ(rest, "");
    for (int fd : fillers) close(fd);
    destroy_listener(tcp);
    destroy_listener(local);
  });
  // The child's only output is SKIP when the limit could not be raised.
  if (child.out == "SKIP\n") GTEST_SKIP() << "cannot raise the descriptor limit";
  ASSERT_EQ(child.status, 0) << child.out << child.err;
  // Descriptor numbers vary; each refusal names the object it was for.
  std::vector<std::string> names;
  // Collects the text between " of '" and the next quote, once per refusal; the search resumes at
  // the closing quote. The expected order is the six creations as written, then the accepted
  // connection, reported under the TCP listener's name "low". The client named by host and service
  // carries the varying port, so only its prefix is checked.
  size_t at = 0;
  while ((at = child.err.find(" of '", at)) != std::string::npos) {
    size_t end = child.err.find('\'', at + 5);
    names.push_back(child.err.substr(at + 5, end - at - 5));
    at = end;
  }
  std::string port_prefix = "127.0.0.1:";
  ASSERT_EQ(names.size(), 7u) << child.err;
  EXPECT_EQ(names[0], "high");
  EXPECT_EQ(names[1], dir.file("high"));
  EXPECT_EQ(names[2], "<anonymous>");
  EXPECT_EQ(names[3].rfind(port_prefix, 0), 0u);
  EXPECT_EQ(names[4], dir.file("low"));
  EXPECT_EQ(names[5], dir.file("endpoint"));
  EXPECT_EQ(names[6], "low");
  EXPECT_NE(child.err.find("is beyond the select limit of 1024!\n"), std::string::npos);
}

}  // namespace
