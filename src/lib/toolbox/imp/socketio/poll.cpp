// The select loop of the asynchronous socket layer.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {

uint8_t buffer[kReadRoom];

namespace detail {

bool pass_running = false;

namespace {
// The waiting sets of the flushes in progress.
std::vector<std::set<Connection*>*> flush_waiting;
}  // namespace

void forget_closed(Connection* connection) {
  for (std::set<Connection*>* waiting : flush_waiting) waiting->erase(connection);
}

}  // namespace detail

namespace {

// How long a listener is not watched after accept ran out of descriptors or memory.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);

// Marks the pass as running until the pass ends, also by an exception of a callback.
struct PassGuard {
  PassGuard() { detail::pass_running = true; }
  ~PassGuard() { detail::pass_running = false; }
};

// Closes and frees a connection the loop took out of its list. A drained connection is
// closed gently; a failed one at once.
template <typename Kind>
void close_and_free(Kind* connection, const CloseCallback& on_close, bool drained) {
  std::unique_ptr<Kind> owner(connection);
  if (drained) {
    detail::close_gently(connection->fd);
  } else {
    sock_close(connection->fd);
  }
  // A lingering descriptor is the gentle close's now, no longer the connection's.
  connection->fd = -1;
  detail::forget_closed(connection);
  if (on_close) on_close(connection->context, connection);
}

// True for the failures of accept that leave the waiting peer in the queue, so that the
// listener stays readable until descriptors or memory are free again.
bool out_of_resources(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == ENOBUFS ||
         error_number == ENOMEM;
}

void accept_one(Listener* listener) {
  OwnedFd fd(retry_eintr([&] { return accept(listener->fd, nullptr, nullptr); }));
  if (fd.get() == -1) {
    if (!out_of_resources(errno)) return;
    // Watching the listener now would wake every pass at once: it is left alone for a while,
    // and the failure is written once until an accept succeeds again.
    if (!listener->accept_failing) Runtime.error("Socket error[accept]: %s\n", strerror(errno));
    listener->accept_failing = true;
    listener->accept_resume = std::chrono::steady_clock::now() + kAcceptBackoff;
    return;
  }
  listener->accept_failing = false;
  if (detail::refuse_unselectable(fd.get(), listener->name.c_str())) return;
  detail::set_cloexec_nonblock(fd.get());
  detail::set_no_delay(fd.get());
  auto connection = std::make_unique<Connection>();
  connection->name = listener->name + ":" + std::to_string(fd.get());
  if (genv_debug_info) {
    Runtime.log("New connection on '%s' named '%s'.\n", listener->name.c_str(),
                connection->name.c_str());
  }
  listener->connections.push_back(connection.get());
  connection->fd = fd.release();
  Connection* accepted = connection.release();
  if (listener->on_accept) accepted->context = listener->on_accept(listener->context, accepted);
}

void adopt() {
  running_state.listeners.splice(running_state.listeners.end(), pending_state.listeners);
  running_state.clients.splice(running_state.clients.end(), pending_state.clients);
  running_state.endpoints.splice(running_state.endpoints.end(), pending_state.endpoints);
}

// Enters the listener in the read set unless it is resting after failed accepts; then shortens
// *wait so that the pass ends when the rest does.
void build_listener(Listener* listener, fd_set* read_set, int* highest, uint32_t* wait) {
  if (listener->accept_failing) {
    auto now = std::chrono::steady_clock::now();
    if (now < listener->accept_resume) {
      auto rest = std::chrono::ceil<std::chrono::milliseconds>(listener->accept_resume - now);
      *wait = std::min<uint32_t>(*wait, static_cast<uint32_t>(rest.count()));
      return;
    }
  }
  poll_fd_set(listener->fd, read_set, highest);
}

void build(fd_set* read_set, fd_set* write_set, int* highest, uint32_t* wait) {
  for (Listener* listener : running_state.listeners) {
    build_listener(listener, read_set, highest, wait);
    for (auto it = listener->connections.begin(); it != listener->connections.end();) {
      Connection* connection = *it;
      if (poll_build(connection, read_set, write_set, highest)) {
        ++it;
        continue;
      }
      if (genv_debug_info) {
        Runtime.log("Closing connection on '%s' named '%s'.\n", listener->name.c_str(),
                    connection->name.c_str());
      }
      it = listener->connections.erase(it);
      close_and_free(connection, listener->on_close, true);
    }
  }
  for (auto it = running_state.clients.begin(); it != running_state.clients.end();) {
    Client* client = *it;
    if (poll_build(client, read_set, write_set, highest)) {
      ++it;
      continue;
    }
    if (genv_debug_info) Runtime.log("Closing connection '%s'.\n", client->name.c_str());
    it = running_state.clients.erase(it);
    close_and_free(client, client->on_close, true);
  }
  for (auto it = running_state.endpoints.begin(); it != running_state.endpoints.end();) {
    EndPoint* endpoint = *it;
    if (!endpoint->closing) {
      poll_fd_set(endpoint->fd, read_set, highest);
      ++it;
      continue;
    }
    if (genv_debug_info) Runtime.log("EndPoint '%s' closed.\n", endpoint->name.c_str());
    sock_close(endpoint->fd);
    it = running_state.endpoints.erase(it);
    delete endpoint;
  }
  detail::linger_build(read_set, highest, wait);
}

void dispatch(fd_set* read_set, fd_set* write_set) {
  for (Listener* listener : running_state.listeners) {
    for (auto it = listener->connections.begin(); it != listener->connections.end();) {
      Connection* connection = *it;
      if (poll_read_write(connection, read_set, write_set)) {
        ++it;
        continue;
      }
      it = listener->connections.erase(it);
      close_and_free(connection, listener->on_close, false);
    }
    if (FD_ISSET(listener->fd, read_set)) accept_one(listener);
  }
  for (auto it = running_state.clients.begin(); it != running_state.clients.end();) {
    Client* client = *it;
    if (poll_read_write(client, read_set, write_set)) {
      ++it;
      continue;
    }
    it = running_state.clients.erase(it);
    close_and_free(client, client->on_close, false);
  }
  for (EndPoint* endpoint : running_state.endpoints) {
    if (!poll_endpoint(endpoint, read_set) && genv_debug_verbose) {
      Runtime.error("EndPoint '%s' failed to receive.\n", endpoint->name.c_str());
    }
  }
  detail::linger_dispatch(read_set);
}

}  // namespace

struct timeval poll_timeout(uint32_t milliseconds) {
  struct timeval timeout;
  timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return timeout;
}

void poll_fd_set(int fd, fd_set* set, int* highest) {
  // A descriptor beyond the set would be written past its end.
  TOOLBOX_CHECK(fd >= 0 && fd < kSelectLimit);
  FD_SET(fd, set);
  if (fd > *highest) *highest = fd;
}

int select_readable(const fd_set& watched, int highest, fd_set* ready,
                    const std::chrono::steady_clock::time_point* deadline) {
  return retry_eintr([&] {
    // select leaves the set and the time-out undefined when interrupted (Linux counts the time
    // down, macOS keeps it): both are rebuilt.
    *ready = watched;
    struct timeval wait = {0, 0};
    if (deadline != nullptr) {
      // Rounded up, so that select never ends the wait before the deadline.
      auto left = std::chrono::ceil<std::chrono::microseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() > 0) {
        wait.tv_sec = static_cast<time_t>(left.count() / 1000000);
        wait.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
      }
    }
    return select(highest + 1, ready, nullptr, nullptr, deadline != nullptr ? &wait : nullptr);
  });
}

bool poll_build(Connection* connection, fd_set* read_set, fd_set* write_set, int* highest) {
  // An ended stream stays readable: watching it would wake every pass for nothing.
  bool unread = connection->closing || connection->input_ended;
  if (unread && connection->send_head == nullptr) return false;
  if (!unread) poll_fd_set(connection->fd, read_set, highest);
  if (connection->send_head != nullptr) poll_fd_set(connection->fd, write_set, highest);
  return true;
}

bool poll_read_write(Connection* connection, fd_set* read_set, fd_set* write_set) {
  if (FD_ISSET(connection->fd, read_set)) {
    ssize_t count = retry_eintr([&] { return recv(connection->fd, buffer, sizeof buffer, 0); });
    if (count > 0) {
      if (connection->has_receiver && connection->receiver) {
        connection->receiver(buffer, static_cast<uint32_t>(count), connection->context, connection);
      }
    } else if (count == 0) {
      if (genv_debug_info) Runtime.log("Connection lost named '%s'.\n", connection->name.c_str());
      // The peer may have ended only its side and still wait for what is queued, and for what
      // the program queues after it: only the input ends. A peer gone entirely fails the send.
      if (connection->send_head == nullptr) return false;
      connection->input_ended = true;
    } else if (inspect_error("recv", connection, errno)) {
      return false;
    }
  }
  Block* head = connection->send_head;
  if (FD_ISSET(connection->fd, write_set) && head != nullptr) {
    uint64_t remaining = head->bytes.length();
    ssize_t count = retry_eintr(
        [&] { return send(connection->fd, head->bytes.get_unmanaged_array(), remaining, 0); });
    if (count == -1) {
      if (inspect_error("send", connection, errno)) return false;
    } else if (static_cast<uint64_t>(count) == remaining) {
      connection->send_head = head->next;
      if (connection->send_head == nullptr) connection->send_tail = nullptr;
      delete head;
    } else {
      head->bytes.consume(static_cast<uint64_t>(count));
    }
  }
  return true;
}

bool inspect_error(const char* operation, Connection* connection, int error_number) {
  const char* name = connection->name.c_str();
  if (error_number == EAGAIN || error_number == EWOULDBLOCK) return false;
  if (error_number == EPIPE) {
    if (genv_debug_info) Runtime.log("Connection broken named '%s'.\n", name);
  } else if (error_number == ECONNRESET) {
    if (genv_debug_info) Runtime.log("Connection reset named '%s'.\n", name);
  } else if (error_number == ETIMEDOUT) {
    if (genv_debug_info) Runtime.log("Connection timeout named '%s'.\n", name);
  } else if (error_number == EHOSTUNREACH) {
    if (genv_debug_info) Runtime.log("Server not reachable for connection named '%s'.\n", name);
  } else {
    Runtime.error("Socket error[%s]: %s\n", operation, strerror(error_number));
    dump_connection(connection);
  }
  return true;
}

void dump_connection(Connection* connection) {
  Runtime.error("State dump: %s\n", connection->name.c_str());
  Block* head = connection->send_head;
  long long pending = head != nullptr ? static_cast<long long>(head->bytes.length()) : 0;
  bool more = head != nullptr && head->next != nullptr;
  Runtime.error("  Sending %lld%s\n", pending, more ? " with more blocks waiting" : "");
  Runtime.error("  Has%s receiver\n", connection->has_receiver ? "" : " no");
  Runtime.error("  Is%s marked closed\n", connection->closing ? "" : " not");
  // Written only when set, so that the dump of every other connection keeps its lines.
  if (connection->input_ended) Runtime.error("  Has reached end of input\n");
  if (connection->encoding == Encoding::none) {
    Runtime.error("  Has no encoding\n");
  } else if (connection->encoding == Encoding::zero_terminated) {
    auto* encoder = static_cast<Encoding::ZeroTerminated::Encoder*>(connection->encoder);
    Runtime.error("  Zero terminated encoder:\n");
    Runtime.error("    Collected %lld bytes\n", static_cast<long long>(encoder->collected.length()));
  } else if (connection->encoding == Encoding::chunked) {
    auto* encoder = static_cast<Encoding::Chunked::Encoder*>(connection->encoder);
    Runtime.error("  Chunked encoder:\n");
    Runtime.error("    Collected%s chunks\n", encoder->ready != nullptr ? "" : " no");
    Runtime.error("    Is%s streaming\n", encoder->streaming ? "" : " not");
    bool waiting = encoder->want_header && encoder->header_count == 0;
    Runtime.error("    Is %s\n", waiting ? "waiting for chunk" : "staging a chunk");
  }
}

void poll(uint32_t milliseconds) {
  TOOLBOX_CHECK(!detail::pass_running);
  PassGuard guard;
  fd_set read_set;
  fd_set write_set;
  FD_ZERO(&read_set);
  FD_ZERO(&write_set);
  int highest = 0;
  uint32_t wait = milliseconds;
  adopt();
  build(&read_set, &write_set, &highest, &wait);
  struct timeval timeout = poll_timeout(wait);
  int ready = select(highest + 1, &read_set, &write_set, nullptr, &timeout);
  if (ready < 0 && errno == EBADF) detail::linger_forget_closed();
  if (ready <= 0) return;
  dispatch(&read_set, &write_set);
}

void flush() {
  TOOLBOX_CHECK(!detail::pass_running);
  std::set<Connection*> waiting;
  for (Listener* listener : running_state.listeners) {
    for (Connection* connection : listener->connections) {
      if (connection->send_head != nullptr) waiting.insert(connection);
    }
  }
  for (Client* client : running_state.clients) {
    if (client->send_head != nullptr) waiting.insert(client);
  }
  if (waiting.empty()) return;
  struct Registration {
    explicit Registration(std::set<Connection*>* set) { detail::flush_waiting.push_back(set); }
    ~Registration() { detail::flush_waiting.pop_back(); }
  } registration(&waiting);
  while (!waiting.empty()) {
    poll(10);
    for (auto it = waiting.begin(); it != waiting.end();) {
      it = (*it)->send_head == nullptr ? waiting.erase(it) : std::next(it);
    }
  }
}

}  // namespace SocketASync
