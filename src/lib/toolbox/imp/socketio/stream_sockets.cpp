// Creating and destroying listeners and clients of the asynchronous socket layer.
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "toolbox/fs.h"
#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {

namespace {

// Queue length for pending connections, given to listen by every create_listener overload.
constexpr int kListenBacklog = 10;

using AddressList = std::unique_ptr<struct addrinfo, decltype(&freeaddrinfo)>;

// Numeric IPv4 hosts only, stream sockets.
int resolve(const char* host, const char* service, AddressList* results) {
  // The hints are zeroed so that every field not set here is 0. AI_NUMERICHOST makes getaddrinfo
  // fail on a host name instead of looking it up, and a null host, without AI_PASSIVE, resolves to
  // the loopback address. results holds the list only when code is 0, so callers test code before
  // results.
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* list = nullptr;
  int code = getaddrinfo(host, service, &hints, &list);
  results->reset(code == 0 ? list : nullptr);
  return code;
}

// Example: a length of 2^32 + 110 cast straight to socklen_t would wrap to 110 and pass a cut
// record; clamped, it becomes INT_MAX, which the call refuses.
socklen_t record_length(uint64_t length) {
  // Clamped rather than cut, so that an oversized length fails in the system call.
  return static_cast<socklen_t>(std::min<uint64_t>(length, INT_MAX));
}

// The path of a local-address record, cut within the record.
std::string record_path(const struct sockaddr* address, uint64_t length) {
  // The offset is the count of bytes in front of sun_path, so a length at or below it is an
  // unnamed address with no path. room takes the smaller of the given length and sun_path's size,
  // and strnlen stops at the first NUL, so an abstract address (leading NUL) also gives an empty
  // string.
  const size_t offset = offsetof(struct sockaddr_un, sun_path);
  if (length <= offset) return std::string();
  const char* path = reinterpret_cast<const struct sockaddr_un*>(address)->sun_path;
  size_t room = std::min<uint64_t>(length - offset, sizeof(sockaddr_un::sun_path));
  return std::string(path, strnlen(path, room));
}

// Removes listener from list; false when it was not there.
bool unlist(std::list<Listener*>* list, Listener* listener) {
  // Only the first occurrence is erased.
  auto it = std::find(list->begin(), list->end(), listener);
  if (it == list->end()) return false;
  list->erase(it);
  return true;
}

// The listener joins pending_state rather than running_state, which is why destroy_listener
// searches both. It is pushed before fd gives up its descriptor: should push_back throw, the
// unique_ptr frees the listener and the OwnedFd still closes the descriptor.
Listener* finish_listener(OwnedFd* fd, const char* name, void* context, AcceptCallback on_accept,
                          CloseCallback on_close) {
  detail::set_cloexec_nonblock(fd->get());
  auto listener = std::make_unique<Listener>();
  listener->on_accept = std::move(on_accept);
  listener->on_close = std::move(on_close);
  listener->name = name;
  listener->context = context;
  pending_state.listeners.push_back(listener.get());
  listener->fd = fd->release();
  return listener.release();
}

// Same order as finish_listener. set_no_delay acts only on TCP, so the Unix-path client gets no
// change from it.
Client* finish_client(OwnedFd* fd, std::string name, void* context, CloseCallback on_close) {
  detail::set_cloexec_nonblock(fd->get());
  detail::set_no_delay(fd->get());
  auto client = std::make_unique<Client>();
  client->on_close = std::move(on_close);
  client->has_receiver = false;
  client->name = std::move(name);
  client->context = context;
  pending_state.clients.push_back(client.get());
  client->fd = fd->release();
  if (genv_debug_info) Runtime.log("Client '%s' connected.\n", client->name.c_str());
  return client.release();
}

}  // namespace

// Each failure path returns while fd still owns the descriptor, so it is closed. The loop moves to
// the next address only when socket or setsockopt fails; a bind failure on the chosen address ends
// the call without trying the rest.
Listener* create_listener(const char* host, const char* service, const char* name, void* context,
                          AcceptCallback on_accept, CloseCallback on_close) {
  TOOLBOX_CHECK(service != nullptr);
  AddressList results(nullptr, freeaddrinfo);
  int code = resolve(host, service, &results);
  if (code != 0) {
    Runtime.error("Error by getaddrinfo: %s\n", gai_strerror(code));
    return nullptr;
  }
  if (!results) {
    Runtime.error("Error getting address info, no results returned!\n");
    return nullptr;
  }
  // One label serves the refusal line, the debug line and the listener's name.
  const char* label = name != nullptr ? name : "<no-name>";
  OwnedFd fd;
  struct addrinfo* chosen = nullptr;
  int last_error = 0;
  for (struct addrinfo* result = results.get(); result != nullptr; result = result->ai_next) {
    // An attempt left by continue is closed when it goes out of scope.
    OwnedFd attempt(socket(result->ai_family, result->ai_socktype, result->ai_protocol));
    if (attempt.get() == -1) {
      last_error = errno;
      continue;
    }
    int one = 1;
    // SO_REUSEADDR lets bind take a port that still has connections in TIME_WAIT.
    if (setsockopt(attempt.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == -1) {
      last_error = errno;
      continue;
    }
    fd = std::move(attempt);
    chosen = result;
    break;
  }
  if (chosen == nullptr) {
    Runtime.error("Socket[%s] not open: %s\n", service, strerror(last_error));
    return nullptr;
  }
  // Checked before bind, so a descriptor at or above FD_SETSIZE is never bound.
  if (detail::refuse_unselectable(fd.get(), label)) return nullptr;
  if (bind(fd.get(), chosen->ai_addr, chosen->ai_addrlen) == -1) {
    Runtime.error("Socket[%s] not open: %s\n", service, strerror(errno));
    return nullptr;
  }
  if (genv_debug_info) Runtime.log("Socket open: %s -> %d [%s].\n", service, fd.get(), label);
  // chosen points into results and is not used after bind, so the list can be freed before listen.
  results.reset();
  if (listen(fd.get(), kListenBacklog) == -1) {
    Runtime.error("Socket[%s] not open: %s\n", service, strerror(errno));
    return nullptr;
  }
  return finish_listener(&fd, label, context, std::move(on_accept), std::move(on_close));
}

Listener* create_listener(const char* path, void* context, AcceptCallback on_accept,
                          CloseCallback on_close) {
  struct sockaddr_un address;
  socklen_t address_length;
  OwnedFd fd(detail::open_unix_socket(path, SOCK_STREAM,
                                      "Unix domain socket path is too long (%ld)!\n", &address,
                                      &address_length));
  if (fd.get() == -1) return nullptr;
  if (fs::path_t(path).exists(true)) {
    int failure = detail::remove_stale_socket(path, SOCK_STREAM);
    if (failure != 0) {
      Runtime.error("Unable to unlink '%s': %s\n", path, strerror(failure));
      return nullptr;
    }
  }
  // bind_path returns -1 with EINVAL for an empty path.
  if (detail::bind_path(fd.get(), address, address_length) == -1) {
    Runtime.error("Unable to bind socket to '%s': %s\n", path, strerror(errno));
    return nullptr;
  }
  if (listen(fd.get(), kListenBacklog) == -1) {
    Runtime.error("Unable to listen on '%s': %s\n", path, strerror(errno));
    return nullptr;
  }
  return finish_listener(&fd, path, context, std::move(on_accept), std::move(on_close));
}

Listener* create_listener(const struct sockaddr* address, uint64_t length, void* context,
                          AcceptCallback on_accept, CloseCallback on_close) {
  // The length must at least cover the family field, so reading sa_family stays inside the record.
  TOOLBOX_CHECK(address != nullptr && length >= sizeof(sa_family_t));
  OwnedFd fd(socket(address->sa_family, SOCK_STREAM, 0));
  if (fd.get() == -1) return nullptr;
  int one = 1;
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == -1) return nullptr;
  if (detail::refuse_unselectable(fd.get(), "<anonymous>")) return nullptr;
  if (address->sa_family == AF_UNIX) {
    std::string path = record_path(address, length);
    // An abstract or unnamed address has no file to clear; a failure shows in bind.
    if (!path.empty()) detail::remove_stale_socket(path.c_str(), SOCK_STREAM);
  }
  if (bind(fd.get(), address, record_length(length)) == -1) {
    Runtime.error("Socket not open: %s\n", strerror(errno));
    return nullptr;
  }
  if (listen(fd.get(), kListenBacklog) == -1) {
    Runtime.error("Socket not open: %s\n", strerror(errno));
    return nullptr;
  }
  return finish_listener(&fd, "<anonymous>", context, std::move(on_accept), std::move(on_close));
}

void destroy_listener(Listener* listener) {
  // Callbacks run inside a pass, so an on_accept or on_close must not destroy a listener.
  TOOLBOX_CHECK(!detail::pass_running);
  // A listener in neither registry is not the layer's (destroyed already, perhaps): its memory
  // must not be touched.
  if (!unlist(&pending_state.listeners, listener) && !unlist(&running_state.listeners, listener)) {
    return;
  }
  // owner frees the listener on every way out, including the rethrow.
  std::unique_ptr<Listener> owner(listener);
  // The listening descriptor is closed first, so no connection is accepted while the others are
  // torn down.
  sock_close(listener->fd);
  // Every connection is closed and freed even when an on_close throws; the first exception
  // is passed on afterwards.
  std::exception_ptr failure;
  while (!listener->connections.empty()) {
    // The connection leaves the list before its on_close runs and is freed at the end of its
    // iteration, so on_close must not keep the pointer.
    std::unique_ptr<Connection> connection(listener->connections.front());
    listener->connections.pop_front();
    // close_gently may keep the descriptor lingering in the layer; setting fd to -1 leaves the
    // connection with no number that could be closed twice.
    detail::close_gently(connection->fd);
    connection->fd = -1;
    // Done before on_close, so running flushes stop using the connection before user code can make
    // its pointer reusable.
    detail::forget_closed(connection.get());
    if (!listener->on_close) continue;
    try {
      listener->on_close(connection->context, connection.get());
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  owner.reset();
  if (failure) std::rethrow_exception(failure);
}

Client* create_client(const char* host, const char* service, void* context, CloseCallback on_close) {
  TOOLBOX_CHECK(host != nullptr && service != nullptr);
  AddressList results(nullptr, freeaddrinfo);
  int code = resolve(host, service, &results);
  if (code != 0) {
    Runtime.error("Unable to get address info: %s\n", gai_strerror(code));
    return nullptr;
  }
  if (!results) {
    Runtime.error("Unable to get address info: no result\n");
    return nullptr;
  }
  struct addrinfo* first = results.get();
  std::string name = std::string(host) + ":" + service;
  OwnedFd fd(socket(first->ai_family, first->ai_socktype, first->ai_protocol));
  if (fd.get() == -1) {
    Runtime.error("Unable to open socket '%s:%s': %s\n", host, service, strerror(errno));
    return nullptr;
  }
  if (detail::refuse_unselectable(fd.get(), name.c_str())) return nullptr;
  if (detail::connect_blocking(fd.get(), first->ai_addr, first->ai_addrlen) == -1) {
    // A failed connect is written only when debug info is on; otherwise the null result is the
    // only sign.
    if (genv_debug_info) {
      Runtime.error("Unable to connect to %s:%s: %s\n", host, service, strerror(errno));
    }
    return nullptr;
  }
  // first points into results, so the list is kept until connect has used its address.
  results.reset();
  return finish_client(&fd, std::move(name), context, std::move(on_close));
}

Client* create_client(const char* path, void* context, CloseCallback on_close) {
  struct sockaddr_un address;
  socklen_t address_length;
  OwnedFd fd(detail::open_unix_socket(path, SOCK_STREAM,
                                      "Unix domain socket path is to long (%ld)!\n", &address,
                                      &address_length));
  if (fd.get() == -1) return nullptr;
  if (detail::connect_blocking(fd.get(), reinterpret_cast<struct sockaddr*>(&address),
                               address_length) == -1) {
    if (genv_debug_info) {
      Runtime.error("Unable to connect socket to '%s': %s\n", path, strerror(errno));
    }
    return nullptr;
  }
  // The path itself becomes the client's name.
  return finish_client(&fd, path, context, std::move(on_close));
}

Client* create_client(const struct sockaddr* address, uint64_t length, void* context,
                      CloseCallback on_close) {
  TOOLBOX_CHECK(address != nullptr && length >= sizeof(sa_family_t));
  // No SO_REUSEADDR here: the socket connects and does not bind.
  OwnedFd fd(socket(address->sa_family, SOCK_STREAM, 0));
  if (fd.get() == -1) return nullptr;
  if (detail::refuse_unselectable(fd.get(), "<anonymous>")) return nullptr;
  if (detail::connect_blocking(fd.get(), address, record_length(length)) == -1) {
    if (genv_debug_info) Runtime.error("Unable to connect: %s\n", strerror(errno));
    return nullptr;
  }
  return finish_client(&fd, "<anonymous>", context, std::move(on_close));
}

}  // namespace SocketASync
