// Objects, registries and single-connection operations of the asynchronous socket layer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {

// Right after Runtime (priority 101): objects created by other globals' constructors must find
// the registries built. pending_state first, so that it is destroyed last.
state_t pending_state __attribute__((init_priority(102)));
state_t running_state __attribute__((init_priority(103)));

bool genv_debug_info = false;
bool genv_debug_verbose = false;

namespace {
char ipstr[46];
}  // namespace

namespace Encoding {
namespace Chunked {

Chunk::Chunk(uint32_t size_) : size(size_) {
  if (size > 0) data = static_cast<uint8_t*>(malloc(size));
  cursor = data;
}

Chunk::~Chunk() { free(data); }

Encoder::~Encoder() {
  while (ready != nullptr) {
    Chunk* next = ready->next;
    delete ready;
    ready = next;
  }
  // Once complete, current has moved to ready and is no longer this encoder's own.
  if (!want_header) delete current;
}

}  // namespace Chunked
}  // namespace Encoding

Connection::~Connection() {
  while (send_head != nullptr) {
    Block* next = send_head->next;
    delete send_head;
    send_head = next;
  }
  send_tail = nullptr;
  if (encoding == Encoding::zero_terminated) {
    delete static_cast<Encoding::ZeroTerminated::Encoder*>(encoder);
  } else if (encoding == Encoding::chunked) {
    delete static_cast<Encoding::Chunked::Encoder*>(encoder);
  }
}

void genv_debug_set() {
  const char* value = getenv("KORVEX_SOCKIO");
  if (value == nullptr) return;
  if (strcmp(value, "DEBUG") == 0) {
    Runtime.log(" --- Socket IO debugging enabled ---\n");
    genv_debug_info = true;
  } else if (strcmp(value, "TRACE") == 0) {
    Runtime.log(" --- Socket IO tracing enabled ---\n");
    genv_debug_info = true;
    genv_debug_verbose = true;
  }
}

void msg_init() {
  genv_debug_set();
  // Writing to a connection whose peer is gone must fail with EPIPE, not end the process.
  signal(SIGPIPE, SIG_IGN);
}

void msg_shutdown() {
  // A gently closed connection is gone for its user already: its descriptor must not outlive
  // the layer. Closed before the peer stopped sending, it would reset the peer, which then
  // loses the end of what was sent to it.
  detail::linger_finish_all();
}

int sock_close(int32_t fd) { return close(fd); }

namespace Raw {

void register_raw_receiver(Connection* connection, RawReceiver receiver) {
  connection->receiver = receiver;
  connection->has_receiver = true;
}

void send_raw_block(Connection* connection, const uint8_t* data, uint32_t length) {
  if (length == 0 || connection->closing) return;
  auto block = std::make_unique<Block>();
  block->bytes.append(data, length);
  Block* queued = block.release();
  if (connection->send_tail == nullptr) {
    connection->send_head = queued;
  } else {
    connection->send_tail->next = queued;
  }
  connection->send_tail = queued;
}

}  // namespace Raw

void mark_close(Connection* connection) {
  if (genv_debug_verbose) Runtime.log(RuntimeCore::red, "Mark close '%s'.\n", connection->name.c_str());
  connection->closing = true;
}

void* get_context_object(Connection* connection) { return connection->context; }

void set_timeout(Connection* connection, uint32_t seconds) { connection->timeout = seconds; }

void connection_inherit(Connection* connection, const std::function<void(int32_t fd)>& inherit) {
  struct RestoreFlags {
    int fd;
    int flags;
    ~RestoreFlags() { fcntl(fd, F_SETFD, flags); }
  };
  // Restored also when the callable throws, so the descriptor never stays inheritable.
  RestoreFlags restore{connection->fd, fcntl(connection->fd, F_GETFD)};
  fcntl(connection->fd, F_SETFD, restore.flags & ~FD_CLOEXEC);
  inherit(connection->fd);
}

const char* get_peer_name(Connection* connection) {
  struct sockaddr_storage address;
  socklen_t length = sizeof address;
  memset(&address, 0, sizeof address);
  const char* text = nullptr;
  if (getpeername(connection->fd, reinterpret_cast<struct sockaddr*>(&address), &length) == 0) {
    if (address.ss_family == AF_INET) {
      text = inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in*>(&address)->sin_addr, ipstr,
                       INET_ADDRSTRLEN);
    } else if (address.ss_family == AF_INET6) {
      text = inet_ntop(AF_INET6, &reinterpret_cast<struct sockaddr_in6*>(&address)->sin6_addr,
                       ipstr, sizeof ipstr);
    }
  }
  if (text == nullptr) memset(ipstr, 0, sizeof ipstr);
  return ipstr;
}

}  // namespace SocketASync
