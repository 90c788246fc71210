// Load and fault test of the asynchronous socket layer.
//
// A server process runs echo servers with the layer, each on a TCP and a Unix-domain listener,
// with a small send buffer forced on every accepted connection: one echoes plain bytes, one
// chunked messages (chunk by chunk, pulled from inside the delivery) and one zero-terminated
// messages. A driver process runs many clients over plain non-blocking sockets, spread over
// the six listeners; each sends its messages one at a time, framed as its listener expects,
// and checks the echo by hash. A tenth of the clients read slowly through a small receive
// buffer, a tenth reset their connection in the middle of a message.
//
// At the end the server checks that every accepted connection was closed exactly once, that
// the layer's registries are empty and that no descriptor is left open, and reports the peak
// of bytes queued for sending and the errors that left its passes (a peer that resets in the
// middle of a chunked message ends the delivery that waits for it with an Error). The driver
// reports messages per second. Exit status 0 when every check held.
//
// A speed run follows, over one TCP connection at a time to a fresh server process: a ping-pong
// of small messages, each sent only after the previous echo arrived whole, plain and with each
// framing, reported against plain echo on the same loop; and a bulk transfer into and out of
// the layer (the client of the transfer out ends its side after its request), reported against
// a plain blocking receiver and sender. It checks the bytes, never the times: the ratios are
// printed.
//
// Usage: socketio_echo_load [clients [messages [largest message in bytes [exchanges [bulk MB]]]]]
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layer_state.h"
#include "support/probes.h"
#include "toolbox/basic_types.h"
#include "toolbox/socketio.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  int clients = 200;
  int messages = 50;
  size_t largest = 200 * 1024;
  int exchanges = 2000;  // per framing, in the ping-pong
  size_t bulk_bytes = 16 << 20;  // per transfer
};

// Framings served, each on a TCP and a Unix-domain listener; a client uses (index / 2) % 3.
enum Framing { raw = 0, chunked = 1, zero_terminated = 2, framings = 3 };
const char* const framing_names[framings] = {"plain", "chunked", "zero-terminated"};

constexpr int server_send_buffer = 4096;
constexpr size_t largest_chunk = 65536;
// A delivery waits for the rest of its message in a blocking read; without a limit a lost
// peer would stop the whole server.
constexpr uint32_t framed_read_timeout = 30;
constexpr int slow_receive_buffer = 4096;
constexpr size_t slow_read = 1024;
constexpr unsigned time_limit_seconds = 600;

uint64_t fnv1a(uint64_t hash, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}
constexpr uint64_t fnv_start = 14695981039346656037ull;

// ---------------------------------------------------------------------------------------------
// Server

struct Accepted {
  int closes = 0;
};

struct ServerState {
  std::vector<Accepted*> accepted;
  uint64_t peak_queued = 0;
  uint64_t passes = 0;
  uint64_t pass_errors = 0;
};

void echo(const uint8_t* data, uint32_t length, void*, SocketASync::Connection* connection) {
  SocketASync::Raw::send_raw_block(connection, data, length);
}

// Echoes a chunked message chunk by chunk as it arrives, so the echo has the same bytes.
void echo_chunks(void*, SocketASync::Message::Inbound* inbound) {
  static std::vector<uint8_t> payload;
  // Only a complete message gets its end mark.
  std::unique_ptr<SocketASync::Message::Outbound> outbound(
      SocketASync::Message::create_outbound(inbound->connection));
  for (;;) {
    uint32_t size = inbound->recv_chunk(nullptr, 0);
    if (size == 0) break;
    payload.resize(size);
    inbound->recv_chunk(payload.data(), size);
    outbound->send_chunk(payload.data(), size);
  }
  SocketASync::Message::finalize_outbound(outbound.release());
}

void echo_message(Buffer* message, void*, SocketASync::Connection* connection) {
  SocketASync::Message::Outbound* outbound = SocketASync::Message::create_outbound(connection);
  outbound->send_chunk(message->get_unmanaged_array(), static_cast<uint32_t>(message->length()));
  SocketASync::Message::finalize_outbound(outbound);
}

// One pass; errors that leave it are counted, as a program that drives the layer would.
void pass(ServerState* state, uint32_t milliseconds) {
  try {
    SocketASync::poll(milliseconds);
  } catch (const Error&) {
    ++state->pass_errors;
  }
}

uint16_t tcp_port(const SocketASync::Listener* listener) {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  getsockname(listener->fd, reinterpret_cast<struct sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Runs passes until the driver closes the control descriptor, calling after_pass after each.
void serve_until_closed(ServerState* state, int control, const std::function<void()>& after_pass) {
  fcntl(control, F_SETFL, fcntl(control, F_GETFL) | O_NONBLOCK);
  for (;;) {
    pass(state, 10);
    after_pass();
    char byte;
    ssize_t n = read(control, &byte, 1);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  close(control);
}

uint64_t queued_bytes() {
  uint64_t total = 0;
  for (SocketASync::Listener* listener : SocketASync::running_state.listeners) {
    for (SocketASync::Connection* connection : listener->connections) {
      for (SocketASync::Block* block = connection->send_head; block; block = block->next) {
        total += block->bytes.length();
      }
    }
  }
  return total;
}

size_t open_connections() {
  size_t total = 0;
  for (SocketASync::Listener* listener : SocketASync::running_state.listeners) {
    total += listener->connections.size();
  }
  return total;
}

// Runs the echo servers until the control descriptor ends, then shuts down and checks.
int run_server(const std::string& unix_path, int port_out, int control) {
  alarm(time_limit_seconds);
  SocketASync::msg_init();
  // Less the two pipe ends, which are closed before the end.
  int descriptors_at_start = test_support::open_descriptors() - 2;
  ServerState state;
  auto on_accept = [&state](void* framing, SocketASync::Connection* connection) -> void* {
    int size = server_send_buffer;
    setsockopt(connection->fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    switch (static_cast<Framing>(reinterpret_cast<intptr_t>(framing))) {
      case chunked:
        SocketASync::set_timeout(connection, framed_read_timeout);
        SocketASync::Encoding::Chunked::create_encoding(connection, echo_chunks);
        break;
      case zero_terminated:
        SocketASync::Encoding::ZeroTerminated::create_encoding(connection, echo_message);
        break;
      default:
        SocketASync::Raw::register_raw_receiver(connection, echo);
    }
    auto* record = new Accepted;
    state.accepted.push_back(record);
    return record;
  };
  auto on_close = [](void* context, SocketASync::Connection*) {
    ++static_cast<Accepted*>(context)->closes;
  };
  std::vector<SocketASync::Listener*> listeners;
  uint16_t ports[framings];
  for (int framing = 0; framing < framings; ++framing) {
    void* context = reinterpret_cast<void*>(static_cast<intptr_t>(framing));
    SocketASync::Listener* tcp = SocketASync::create_listener("127.0.0.1", "0", framing_names[framing],
                                                              context, on_accept, on_close);
    std::string path = unix_path + std::to_string(framing);
    SocketASync::Listener* local =
        SocketASync::create_listener(path.c_str(), context, on_accept, on_close);
    if (tcp == nullptr || local == nullptr) return 1;
    listeners.push_back(tcp);
    listeners.push_back(local);
    ports[framing] = tcp_port(tcp);
  }
  if (write(port_out, ports, sizeof ports) != sizeof ports) return 1;
  close(port_out);

  serve_until_closed(&state, control, [&state] {
    ++state.passes;
    state.peak_queued = std::max(state.peak_queued, queued_bytes());
  });

  // The driver has closed its sockets: wait for the closes to arrive, bounded.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (open_connections() > 0 && Clock::now() < deadline) pass(&state, 10);
  size_t left_open = open_connections();
  for (SocketASync::Listener* listener : listeners) SocketASync::destroy_listener(listener);
  while (!socketio_test::layer_is_empty() && Clock::now() < deadline + std::chrono::seconds(5)) {
    pass(&state, 10);
  }

  int failures = 0;
  size_t not_once = 0;
  for (Accepted* record : state.accepted) {
    if (record->closes != 1) ++not_once;
    delete record;
  }
  if (left_open != 0) {
    printf("server: %zu connections still open when the driver was done\n", left_open);
    ++failures;
  }
  if (not_once != 0) {
    printf("server: %zu accepted connections not closed exactly once\n", not_once);
    ++failures;
  }
  if (!socketio_test::layer_is_empty()) {
    printf("server: registries or lingering descriptors not empty\n");
    ++failures;
  }
  int descriptors_at_end = test_support::open_descriptors();
  if (descriptors_at_end != descriptors_at_start) {
    printf("server: %d descriptors at start, %d at end\n", descriptors_at_start, descriptors_at_end);
    ++failures;
  }
  for (int framing = 0; framing < framings; ++framing) {
    unlink((unix_path + std::to_string(framing)).c_str());
  }
  printf("server: %zu connections accepted and closed, %llu passes, peak queued bytes %llu, "
         "%llu errors out of passes\n",
         state.accepted.size(), static_cast<unsigned long long>(state.passes),
         static_cast<unsigned long long>(state.peak_queued),
         static_cast<unsigned long long>(state.pass_errors));
  fflush(stdout);
  return failures == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Driver

enum class Kind { normal, slow, resetting };

struct ClientState {
  int fd = -1;
  Kind kind = Kind::normal;
  Framing framing = raw;
  std::mt19937_64 random;
  int message = 0;  // index of the message in flight
  std::vector<uint8_t> out;  // the message in flight, framed as the client's listener expects
  size_t sent = 0;
  size_t received = 0;
  uint64_t sent_hash = fnv_start;
  uint64_t received_hash = fnv_start;
  int reset_at = -1;  // message in whose middle a resetting client resets
  bool done = false;
  int tick = 0;
};

size_t message_size(ClientState* client, const Settings& settings) {
  if (client->message == 0) return 1;
  if (client->message == 1) return settings.largest;
  // Log-uniform from 1 byte to the largest size.
  std::uniform_real_distribution<double> exponent(0.0, std::log(static_cast<double>(settings.largest)));
  return std::max<size_t>(1, static_cast<size_t>(std::exp(exponent(client->random))));
}

void put_chunk_header(std::vector<uint8_t>* out, uint32_t size) {
  out->push_back(static_cast<uint8_t>(size >> 24));
  out->push_back(static_cast<uint8_t>(size >> 16));
  out->push_back(static_cast<uint8_t>(size >> 8));
  out->push_back(static_cast<uint8_t>(size));
}

void next_message(ClientState* client, const Settings& settings) {
  size_t size = message_size(client, settings);
  std::vector<uint8_t> payload(size);
  for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(client->random());
  client->out.clear();
  switch (client->framing) {
    case chunked:
      // Chunks of random sizes, then the end mark.
      for (size_t at = 0; at < size;) {
        size_t piece = 1 + client->random() % std::min(size - at, largest_chunk);
        put_chunk_header(&client->out, static_cast<uint32_t>(piece));
        client->out.insert(client->out.end(), payload.begin() + at, payload.begin() + at + piece);
        at += piece;
      }
      put_chunk_header(&client->out, 0);
      break;
    case zero_terminated:
      for (uint8_t& byte : payload) {
        if (byte == 0) byte = 1;
      }
      client->out = payload;
      client->out.push_back(0);
      break;
    default:
      client->out = payload;
  }
  size = client->out.size();
  client->sent = 0;
  client->received = 0;
  client->sent_hash = fnv1a(fnv_start, client->out.data(), size);
  client->received_hash = fnv_start;
}

// -1 when the connect fails; the caller retries, so a failed attempt must not keep its socket.
int connect_client(int index, uint16_t port, const std::string& unix_path) {
  int fd;
  int result;
  if (index % 2 == 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    struct sockaddr_in address = test_support::loopback_address(port);
    result = connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  } else {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, unix_path.c_str(), sizeof address.sun_path - 1);
    result = connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  }
  if (result != 0) {
    int failure = errno;
    close(fd);
    errno = failure;  // for the driver's report
    return -1;
  }
  return fd;
}

int run_driver(const Settings& settings, const uint16_t* ports, const std::string& unix_path) {
  std::vector<ClientState> clients(static_cast<size_t>(settings.clients));
  for (int i = 0; i < settings.clients; ++i) {
    ClientState& client = clients[static_cast<size_t>(i)];
    client.random.seed(static_cast<uint64_t>(i) * 7919 + 1);
    client.kind = i % 10 == 3 ? Kind::slow : i % 10 == 7 ? Kind::resetting : Kind::normal;
    if (client.kind == Kind::resetting) client.reset_at = 2 + i % std::max(1, settings.messages - 2);
    client.framing = static_cast<Framing>((i / 2) % framings);
    std::string path = unix_path + std::to_string(client.framing);
    // The listener's backlog is small: connect in waves while the server accepts.
    for (int attempt = 0; attempt < 500 && client.fd < 0; ++attempt) {
      client.fd = connect_client(i, ports[client.framing], path);
      if (client.fd < 0) usleep(2000);
    }
    if (client.fd < 0) {
      printf("driver: client %d cannot connect: %s\n", i, strerror(errno));
      return 1;
    }
    if (client.kind == Kind::slow) {
      int size = slow_receive_buffer;
      setsockopt(client.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    fcntl(client.fd, F_SETFL, fcntl(client.fd, F_GETFL) | O_NONBLOCK);
    next_message(&client, settings);
  }

  auto start = Clock::now();
  uint64_t completed_by_framing[framings] = {0, 0, 0};
  uint64_t completed = 0;
  uint64_t bytes = 0;
  int mismatches = 0;
  int resets = 0;
  int broken = 0;
  std::vector<uint8_t> chunk(65536);
  std::vector<struct pollfd> entries;
  std::vector<ClientState*> owners;
  for (;;) {
    entries.clear();
    owners.clear();
    for (ClientState& client : clients) {
      if (client.done) continue;
      short events = POLLIN;
      if (client.sent < client.out.size()) events |= POLLOUT;
      entries.push_back(pollfd{client.fd, events, 0});
      owners.push_back(&client);
    }
    if (entries.empty()) break;
    if (::poll(entries.data(), entries.size(), 100) < 0 && errno != EINTR) return 1;
    for (size_t e = 0; e < entries.size(); ++e) {
      ClientState& client = *owners[e];
      if ((entries[e].revents & POLLOUT) && client.sent < client.out.size()) {
        size_t want = client.out.size() - client.sent;
        if (client.message == client.reset_at) want = std::min(want, client.out.size() / 2 + 1 - client.sent);
        ssize_t n = send(client.fd, client.out.data() + client.sent, want, MSG_NOSIGNAL);
        if (n > 0) client.sent += static_cast<size_t>(n);
        if (client.message == client.reset_at && client.sent >= client.out.size() / 2 + 1) {
          struct linger abort_on_close = {1, 0};
          setsockopt(client.fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
          close(client.fd);
          client.done = true;
          ++resets;
          continue;
        }
      }
      if (entries[e].revents & (POLLIN | POLLERR | POLLHUP)) {
        // A slow reader takes a little on every fourth turn only.
        if (client.kind == Kind::slow && client.tick++ % 4 != 0) continue;
        size_t room = client.kind == Kind::slow ? slow_read : chunk.size();
        room = std::min(room, client.out.size() - client.received);
        if (room == 0) room = 1;  // anything beyond the echo is a fault
        ssize_t n = recv(client.fd, chunk.data(), room, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0 || client.received + static_cast<size_t>(n) > client.out.size()) {
          printf("driver: client %d lost its connection at message %d\n",
                 static_cast<int>(&client - clients.data()), client.message);
          close(client.fd);
          client.done = true;
          ++broken;
          continue;
        }
        client.received_hash = fnv1a(client.received_hash, chunk.data(), static_cast<size_t>(n));
        client.received += static_cast<size_t>(n);
        if (client.received == client.out.size()) {
          if (client.received_hash != client.sent_hash) ++mismatches;
          ++completed;
          ++completed_by_framing[client.framing];
          bytes += client.out.size();
          if (++client.message == settings.messages) {
            close(client.fd);
            client.done = true;
          } else {
            next_message(&client, settings);
          }
        }
      }
    }
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int expected_resets = 0;
  uint64_t expected = 0;
  for (const ClientState& client : clients) {
    if (client.kind == Kind::resetting && client.reset_at < settings.messages) {
      ++expected_resets;
      expected += static_cast<uint64_t>(client.reset_at);
    } else {
      expected += static_cast<uint64_t>(settings.messages);
    }
  }
  printf("driver: %llu messages (%llu bytes) echoed in %.2f s: %.0f messages/s, %.1f MB/s; "
         "%d resets, %d hash mismatches, %d broken connections\n",
         static_cast<unsigned long long>(completed), static_cast<unsigned long long>(bytes), seconds,
         completed / seconds, bytes / seconds / 1e6, resets, mismatches, broken);
  printf("driver: messages by framing: %llu plain, %llu chunked, %llu zero-terminated\n",
         static_cast<unsigned long long>(completed_by_framing[raw]),
         static_cast<unsigned long long>(completed_by_framing[chunked]),
         static_cast<unsigned long long>(completed_by_framing[zero_terminated]));
  bool ok = mismatches == 0 && broken == 0 && completed == expected && resets == expected_resets;
  if (!ok) {
    printf("driver: expected %llu messages and %d resets\n", static_cast<unsigned long long>(expected),
           expected_resets);
  }
  fflush(stdout);
  return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Speed

constexpr size_t ping_size = 32;
constexpr int bulk_rounds = 3;
constexpr size_t bulk_block = 65536;

// Bytes the bulk listeners count in or send out; set before the speed server forks.
uint64_t g_bulk_bytes = 0;
uint64_t g_bulk_received = 0;

void bulk_sink(const uint8_t*, uint32_t length, void*, SocketASync::Connection* connection) {
  g_bulk_received += length;
  if (g_bulk_received < g_bulk_bytes) return;
  g_bulk_received = 0;
  const uint8_t done = 1;
  SocketASync::Raw::send_raw_block(connection, &done, 1);
}

// The connection that sends bulk bytes and how many it has still to queue. The queue is kept
// a few blocks long, topped up after every pass, as a program that streams data would.
SocketASync::Connection* g_source = nullptr;
uint64_t g_source_left = 0;
constexpr size_t source_blocks = 4;

void top_up_source() {
  static std::vector<uint8_t> block(bulk_block, 0x5a);
  if (g_source == nullptr) return;
  size_t queued = 0;
  for (SocketASync::Block* b = g_source->send_head; b != nullptr; b = b->next) ++queued;
  for (; queued < source_blocks && g_source_left > 0; ++queued) {
    uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(g_source_left, block.size()));
    SocketASync::Raw::send_raw_block(g_source, block.data(), size);
    g_source_left -= size;
  }
}

void bulk_source(const uint8_t*, uint32_t, void*, SocketASync::Connection* connection) {
  g_source = connection;
  g_source_left = g_bulk_bytes;
  top_up_source();
}

enum SpeedListener { ping_plain, ping_chunked, ping_zero, bulk_in, bulk_out, speed_listeners };

// Serves the speed listeners with the layer until control ends.
int run_speed_server(int port_out, int control) {
  alarm(time_limit_seconds);
  SocketASync::msg_init();
  auto on_accept = [](void* kind, SocketASync::Connection* connection) -> void* {
    switch (static_cast<SpeedListener>(reinterpret_cast<intptr_t>(kind))) {
      case ping_chunked:
        SocketASync::Encoding::Chunked::create_encoding(connection, echo_chunks);
        break;
      case ping_zero:
        SocketASync::Encoding::ZeroTerminated::create_encoding(connection, echo_message);
        break;
      case bulk_in:
        SocketASync::Raw::register_raw_receiver(connection, bulk_sink);
        break;
      case bulk_out:
        SocketASync::Raw::register_raw_receiver(connection, bulk_source);
        break;
      default:
        SocketASync::Raw::register_raw_receiver(connection, echo);
    }
    return nullptr;
  };
  auto on_close = [](void*, SocketASync::Connection* connection) {
    if (connection == g_source) g_source = nullptr;
  };
  std::vector<SocketASync::Listener*> listeners;
  uint16_t ports[speed_listeners];
  for (int kind = 0; kind < speed_listeners; ++kind) {
    SocketASync::Listener* listener = SocketASync::create_listener(
        "127.0.0.1", "0", "speed", reinterpret_cast<void*>(static_cast<intptr_t>(kind)), on_accept,
        on_close);
    if (listener == nullptr) return 1;
    listeners.push_back(listener);
    ports[kind] = tcp_port(listener);
  }
  if (write(port_out, ports, sizeof ports) != sizeof ports) return 1;
  close(port_out);
  ServerState state;
  serve_until_closed(&state, control, top_up_source);
  for (SocketASync::Listener* listener : listeners) SocketASync::destroy_listener(listener);
  SocketASync::msg_shutdown();
  return state.pass_errors == 0 ? 0 : 1;
}

// The plain counterpart of the bulk listeners: a blocking server for one connection at a time.
// The first byte chooses: 'r' receives the bulk bytes and answers one byte, 's' sends them.
int run_plain_server(int listen_fd) {
  alarm(time_limit_seconds);
  std::vector<uint8_t> buffer(bulk_block, 0x5a);
  for (;;) {
    int fd = accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return errno == EINTR ? 1 : 0;
    char mode = 0;
    if (recv(fd, &mode, 1, MSG_WAITALL) == 1) {
      if (mode == 'r') {
        uint64_t received = 0;
        ssize_t n = 0;
        while (received < g_bulk_bytes && (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
          received += static_cast<uint64_t>(n);
        }
        const uint8_t done = 1;
        if (send(fd, &done, 1, MSG_NOSIGNAL) != 1) return 1;
      } else if (mode == 's') {
        for (uint64_t left = g_bulk_bytes; left > 0;) {
          size_t size = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
          ssize_t n = send(fd, buffer.data(), size, MSG_NOSIGNAL);
          if (n <= 0) return 1;
          left -= static_cast<uint64_t>(n);
        }
      }
    }
    close(fd);
  }
}

int connect_tcp(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  struct sockaddr_in address = test_support::loopback_address(port);
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool send_all(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool receive_all(int fd, uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = recv(fd, data, length, 0);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Seconds that exchanges take over one connection; -1 when an echo differs or the connection
// fails.
double ping_pong(uint16_t port, Framing framing, int exchanges) {
  int fd = connect_tcp(port);
  if (fd < 0) return -1;
  std::vector<uint8_t> message;
  if (framing == chunked) put_chunk_header(&message, ping_size);
  size_t payload_at = message.size();
  message.resize(payload_at + ping_size);
  if (framing == chunked) put_chunk_header(&message, 0);
  if (framing == zero_terminated) message.push_back(0);
  std::vector<uint8_t> echo(message.size());
  const int warm_up = std::max(1, exchanges / 20);
  bool ok = true;
  Clock::time_point start;
  for (int i = -warm_up; i < exchanges && ok; ++i) {
    if (i == 0) start = Clock::now();
    for (size_t b = 0; b < ping_size; ++b) message[payload_at + b] = static_cast<uint8_t>('a' + (i + b) % 26);
    ok = send_all(fd, message.data(), message.size()) && receive_all(fd, echo.data(), echo.size()) &&
         echo == message;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  return ok ? seconds : -1;
}

// Seconds of one bulk transfer; -1 on a failure. mode is sent first when not 0.
double bulk(uint16_t port, char mode, bool into_server) {
  int fd = connect_tcp(port);
  if (fd < 0) return -1;
  std::vector<uint8_t> buffer(bulk_block, 0x5a);
  bool ok = true;
  auto start = Clock::now();
  if (mode != 0) ok = send_all(fd, reinterpret_cast<const uint8_t*>(&mode), 1);
  if (into_server) {
    for (uint64_t left = g_bulk_bytes; left > 0 && ok;) {
      size_t size = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      ok = send_all(fd, buffer.data(), size);
      left -= size;
    }
    uint8_t done = 0;
    ok = ok && receive_all(fd, &done, 1) && done == 1;
  } else {
    if (mode == 0) {
      const uint8_t request = 1;
      ok = send_all(fd, &request, 1);
    }
    // As a downloading client may, it ends its side once it has asked: the whole transfer and
    // then an orderly end must still come.
    ok = ok && shutdown(fd, SHUT_WR) == 0;
    for (uint64_t left = g_bulk_bytes; left > 0 && ok;) {
      ssize_t n = recv(fd, buffer.data(), std::min<uint64_t>(left, buffer.size()), 0);
      ok = n > 0;
      if (ok) left -= static_cast<uint64_t>(n);
    }
    ok = ok && recv(fd, buffer.data(), buffer.size(), 0) == 0;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  return ok ? seconds : -1;
}

// Runs the ping-pong and the bulk transfers; 0 when every transfer was whole and right.
int run_speed(const Settings& settings) {
  g_bulk_bytes = settings.bulk_bytes;
  int port_pipe[2];
  int control_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(control_pipe) != 0) return 1;
  int plain_fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address = test_support::loopback_address(0);
  socklen_t length = sizeof address;
  if (plain_fd < 0 || bind(plain_fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
      listen(plain_fd, 4) != 0 ||
      getsockname(plain_fd, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
    return 1;
  }
  uint16_t plain_port = ntohs(address.sin_port);
  fflush(stdout);
  pid_t plain = fork();
  if (plain == 0) {
    close(port_pipe[0]);
    close(port_pipe[1]);
    close(control_pipe[0]);
    close(control_pipe[1]);
    exit(run_plain_server(plain_fd));
  }
  pid_t server = fork();
  if (server == 0) {
    close(plain_fd);
    close(port_pipe[0]);
    close(control_pipe[1]);
    exit(run_speed_server(port_pipe[1], control_pipe[0]));
  }
  close(plain_fd);
  close(port_pipe[1]);
  close(control_pipe[0]);
  uint16_t ports[speed_listeners] = {0, 0, 0, 0, 0};
  bool ok = read(port_pipe[0], ports, sizeof ports) == sizeof ports;
  close(port_pipe[0]);
  double rate[framings] = {-1, -1, -1};
  double layer_in = -1, layer_out = -1, plain_in = -1, plain_out = -1;
  if (ok) {
    // In turns, so that a change of the machine's load falls on every framing alike.
    const uint16_t ping_ports[framings] = {ports[ping_plain], ports[ping_chunked], ports[ping_zero]};
    const int rounds = 5;
    double seconds[framings] = {0, 0, 0};
    int done = 0;
    for (int round = 0; round < rounds; ++round) {
      int count = settings.exchanges / rounds + (round < settings.exchanges % rounds ? 1 : 0);
      if (count == 0) continue;
      for (int framing = 0; framing < framings; ++framing) {
        double taken = ping_pong(ping_ports[framing], static_cast<Framing>(framing), count);
        seconds[framing] = taken < 0 || seconds[framing] < 0 ? -1 : seconds[framing] + taken;
      }
      done += count;
    }
    for (int framing = 0; framing < framings; ++framing) {
      rate[framing] = seconds[framing] > 0 ? done / seconds[framing] : -1;
    }
    double taken[4] = {0, 0, 0, 0};
    for (int round = 0; round < bulk_rounds; ++round) {
      const double times[4] = {bulk(ports[bulk_in], 0, true), bulk(plain_port, 'r', true),
                               bulk(ports[bulk_out], 0, false), bulk(plain_port, 's', false)};
      for (int i = 0; i < 4; ++i) taken[i] = times[i] < 0 || taken[i] < 0 ? -1 : taken[i] + times[i];
    }
    double moved = static_cast<double>(g_bulk_bytes) * bulk_rounds;
    auto rate_of = [moved](double seconds) { return seconds > 0 ? moved / seconds : -1; };
    layer_in = rate_of(taken[0]);
    plain_in = rate_of(taken[1]);
    layer_out = rate_of(taken[2]);
    plain_out = rate_of(taken[3]);
  }
  close(control_pipe[1]);
  kill(plain, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  bool server_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  waitpid(plain, nullptr, 0);

  printf("speed: ping-pong of %zu-byte messages over one connection, %d exchanges each:\n", ping_size,
         settings.exchanges);
  for (int framing = 0; framing < framings; ++framing) {
    printf("speed:   %-16s %8.0f exchanges/s, %.2f of plain echo\n", framing_names[framing],
           rate[framing], rate[framing] / rate[raw]);
  }
  printf("speed: bulk over one connection, %d transfers of %zu MiB each way:\n", bulk_rounds,
         settings.bulk_bytes >> 20);
  printf("speed:   layer receiving  %7.1f MB/s, %.2f of a plain blocking receiver (%.1f MB/s)\n",
         layer_in / 1e6, layer_in / plain_in, plain_in / 1e6);
  printf("speed:   layer sending    %7.1f MB/s, %.2f of a plain blocking sender (%.1f MB/s)\n",
         layer_out / 1e6, layer_out / plain_out, plain_out / 1e6);
  bool all = ok && server_ok && layer_in > 0 && layer_out > 0 && plain_in > 0 && plain_out > 0;
  for (double r : rate) all = all && r > 0;
  if (!all) printf("speed: a transfer failed or an echo differed\n");
  fflush(stdout);
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (argc > 1) settings.clients = atoi(argv[1]);
  if (argc > 2) settings.messages = atoi(argv[2]);
  if (argc > 3) settings.largest = static_cast<size_t>(atoll(argv[3]));
  if (argc > 4) settings.exchanges = atoi(argv[4]);
  if (argc > 5) settings.bulk_bytes = static_cast<size_t>(atoll(argv[5])) << 20;
  if (settings.clients < 1 || settings.messages < 2 || settings.largest < 1 ||
      settings.exchanges < 1 || settings.bulk_bytes < 1) {
    fprintf(stderr,
            "usage: %s [clients [messages [largest message in bytes [exchanges [bulk MB]]]]]\n",
            argv[0]);
    return 2;
  }
  alarm(time_limit_seconds);
  signal(SIGPIPE, SIG_IGN);

  char directory[] = "/tmp/socketio_load.XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  std::string unix_path = std::string(directory) + "/echo";
  int port_pipe[2];
  int control_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(control_pipe) != 0) return 1;
  fflush(stdout);
  pid_t server = fork();
  if (server == 0) {
    close(port_pipe[0]);
    close(control_pipe[1]);
    // exit, not _exit: the leak check of a sanitizer build runs at exit.
    exit(run_server(unix_path, port_pipe[1], control_pipe[0]));
  }
  close(port_pipe[1]);
  close(control_pipe[0]);
  uint16_t ports[framings] = {0, 0, 0};
  int driver_status = 1;
  if (read(port_pipe[0], ports, sizeof ports) == sizeof ports) {
    driver_status = run_driver(settings, ports, unix_path);
  } else {
    printf("driver: the server did not start\n");
  }
  close(port_pipe[0]);
  close(control_pipe[1]);  // tells the server to finish
  int status = 0;
  waitpid(server, &status, 0);
  rmdir(directory);
  bool server_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  bool speed_ok = run_speed(settings) == 0;
  bool passed = driver_status == 0 && server_ok && speed_ok;
  printf("%s\n", passed ? "PASS" : "FAIL");
  return passed ? 0 : 1;
}
