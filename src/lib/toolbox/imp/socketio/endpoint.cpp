// Unix-domain datagram endpoints of the asynchronous socket layer.
#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "toolbox/basic_types.h"
#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {

namespace {

// Wire format of a prefixed datagram: kPrefix, then 0 to kPayloadLimit bytes.
constexpr uint8_t kPrefix[4] = {'Q', 'E', 'R', 'N'};
constexpr size_t kPrefixSize = sizeof kPrefix;
constexpr size_t kPayloadLimit = SOCKET_MSG_MAX_LENGTH - kPrefixSize;
// The largest datagram must fit in the socket buffers, with room for the system's overhead.
constexpr int kSocketBufferFloor = 65536 + 16384;

uint8_t msg[SOCKET_MSG_MAX_LENGTH + 1];
uint8_t b_raw[SOCKET_MSG_MAX_LENGTH];

void raise_socket_buffer(int fd, int option) {
  int current = 0;
  socklen_t size = sizeof current;
  if (getsockopt(fd, SOL_SOCKET, option, &current, &size) == 0 && current >= kSocketBufferFloor) {
    return;
  }
  int wanted = kSocketBufferFloor;
  setsockopt(fd, SOL_SOCKET, option, &wanted, sizeof wanted);
}

}  // namespace

EndPoint* endpoint_create(const char* path, void* context, ReceiveCallback on_receive, bool raw) {
  struct sockaddr_un address;
  socklen_t address_length;
  OwnedFd fd(detail::open_unix_socket(path, SOCK_DGRAM,
                                      "Unix domain socket path is to long (%ld)!\n", &address,
                                      &address_length));
  if (fd.get() == -1) return nullptr;
  // Anything but a stale socket file stays, and makes the bind fail.
  detail::remove_stale_socket(path, SOCK_DGRAM);
  if (detail::bind_path(fd.get(), address, address_length) == -1) {
    Runtime.error("Unable to bind socket to '%s': %s\n", path, strerror(errno));
    return nullptr;
  }
  raise_socket_buffer(fd.get(), SO_SNDBUF);
  raise_socket_buffer(fd.get(), SO_RCVBUF);
  detail::set_cloexec_nonblock(fd.get());
  auto endpoint = std::make_unique<EndPoint>();
  endpoint->context = context;
  endpoint->name = path;
  endpoint->on_receive = std::move(on_receive);
  endpoint->raw = raw;
  endpoint->closing = false;
  pending_state.endpoints.push_back(endpoint.get());
  endpoint->fd = fd.release();
  if (genv_debug_info) Runtime.log("EndPoint '%s' opened.\n", path);
  return endpoint.release();
}

EndPoint* endpoint_create(const char* path, void* context, ReceiveCallback on_receive) {
  return endpoint_create(path, context, std::move(on_receive), false);
}

void endpoint_destroy(EndPoint* endpoint) {
  // on_receive may be the caller right now: it is released with the endpoint by the loop.
  endpoint->closing = true;
}

bool endpoint_sendto(EndPoint* endpoint, const char* destination, const uint8_t* payload,
                     uint16_t length, bool raw) {
  if (!detail::unix_path_fits(destination, "Unix domain socket path is to long (%ld)!\n")) {
    return false;
  }
  if (length > kPayloadLimit) return false;
  const uint8_t* datagram = payload;
  size_t size = length;
  if (!raw) {
    memcpy(msg, kPrefix, kPrefixSize);
    if (length > 0) memcpy(msg + kPrefixSize, payload, length);
    datagram = msg;
    size = length + kPrefixSize;
  }
  struct sockaddr_un address;
  socklen_t address_length;
  detail::unix_address(destination, &address, &address_length);
  ssize_t sent = retry_eintr([&] {
    return sendto(endpoint->fd, datagram, size, 0, reinterpret_cast<struct sockaddr*>(&address),
                  address_length);
  });
  if (sent == -1) {
    if (genv_debug_info) {
      Runtime.error("EndPoint '%s' failed to send to '%s': %s\n", endpoint->name.c_str(),
                    destination, strerror(errno));
    }
    return false;
  }
  return static_cast<size_t>(sent) == size;
}

bool endpoint_sendto(EndPoint* endpoint, const char* destination, const uint8_t* payload,
                     uint16_t length) {
  return endpoint_sendto(endpoint, destination, payload, length, endpoint->raw);
}

bool poll_endpoint(EndPoint* endpoint, fd_set* readable) {
  if (endpoint->closing || !FD_ISSET(endpoint->fd, readable)) return true;
  // Linux reports a path that fills the whole field with one byte more than the local-address
  // record holds: the roomier record keeps that report inside the buffer.
  struct sockaddr_storage sender_record;
  memset(&sender_record, 0, sizeof sender_record);
  const struct sockaddr_un& sender = *reinterpret_cast<struct sockaddr_un*>(&sender_record);
  struct iovec room = {b_raw, sizeof b_raw};
  struct msghdr header;
  memset(&header, 0, sizeof header);
  header.msg_name = &sender_record;
  header.msg_namelen = sizeof sender_record;
  header.msg_iov = &room;
  header.msg_iovlen = 1;
  ssize_t count = retry_eintr([&] { return recvmsg(endpoint->fd, &header, 0); });
  if (count == -1) return false;

  // A foreign sender's path may fill the whole field without a terminator.
  char sender_path[sizeof sender.sun_path + 1] = {0};
  const size_t path_offset = offsetof(struct sockaddr_un, sun_path);
  if (header.msg_namelen > path_offset) {
    size_t path_room = std::min<size_t>(header.msg_namelen - path_offset, sizeof sender.sun_path);
    memcpy(sender_path, sender.sun_path, strnlen(sender.sun_path, path_room));
  }
  if (genv_debug_verbose) {
    // The sender chose its own path: shown without its control bytes.
    Runtime.log("EndPoint '%s' received message from '%s'.\n", endpoint->name.c_str(),
                printable(sender_path).c_str());
  }
  // Larger than the room: dropped whole rather than delivered cut.
  if (header.msg_flags & MSG_TRUNC) return false;

  const uint8_t* payload = b_raw;
  size_t length = static_cast<size_t>(count);
  if (!endpoint->raw) {
    if (length < kPrefixSize) return false;
    if (memcmp(b_raw, kPrefix, kPrefixSize) != 0) {
      if (genv_debug_info) {
        Runtime.error("EndPoint '%s' received message with incorrect prefix!\n",
                      endpoint->name.c_str());
      }
      return false;
    }
    payload += kPrefixSize;
    length -= kPrefixSize;
  }
  if (endpoint->on_receive) {
    endpoint->on_receive(endpoint->context, payload, static_cast<uint16_t>(length), sender_path,
                         endpoint);
  }
  return true;
}

}  // namespace SocketASync
