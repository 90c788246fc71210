/*
 * Wraps POSIX sockets behind a C interface. It builds local, TCP and UDP addresses into the
 * fixed-size socket_address_t. It opens sockets, connecting when the backlog is 0 and otherwise
 * binding (and listening for streams), and it also adopts, duplicates, accepts and closes
 * descriptors. Messages on a stream carry a big-endian length header, while datagrams go bare, and
 * either kind can carry one descriptor through SCM_RIGHTS. Failures return -1 and keep their text
 * on the socket, or in a global when there is no socket yet; socket_strerror reads either one. A
 * sockpoll set is a growable pollfd array, and each attached socket remembers its slot index.
 */
#include "toolbox/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolbox/check.h"
#include "toolbox/imp/socket/socket_internal.h"

using socket_imp::get_be32;
using socket_imp::put_be32;
using toolbox_imp::connect_blocking;

namespace {

// Room of the framed receive: one byte more than the largest payload.
constexpr size_t kReceiveRoom = SOCKET_MSG_MAX_LENGTH + 1;

// Text of the last failure that had no socket to hold it (address building, open, load), returned
// by socket_strerror for a null socket.
const char* socket__strerr = nullptr;
// One receive buffer shared by every socket: a received message's data points here, so it must be
// used or copied before the next receive on any socket.
uint8_t s_raw[kReceiveRoom];
char ipstr[INET6_ADDRSTRLEN];  // 46
// Holds the text returned by socket_peername, rewritten on each call. The longest IPv6 text is 45
// characters, plus ':' and five port digits and the zero, which makes 52 and fits in 56.
char pname[56];

// A local address's length is this offset plus the path length without its terminating zero.
constexpr size_t kLocalPathOffset = offsetof(sockaddr_un, sun_path);
// Linux allows 108 bytes; the smaller limit keeps local addresses the same on every platform.
static_assert(sizeof(sockaddr_un::sun_path) >= SOCKET_UNIX_PATH_LIMIT);
static_assert(sizeof(sockaddr_un) <= SOCKET_ADDRESS_ROOM);
static_assert(sizeof(sockaddr_storage) <= SOCKET_ADDRESS_ROOM);

int fail_global(int error_number) {
  socket__strerr = strerror(error_number);
  return -1;
}

// The address is a byte array, so the family is copied out with memcpy rather than read through a
// cast pointer.
int address_family(const socket_address_t* address) {
  sa_family_t family;
  memcpy(&family, address->address + offsetof(sockaddr, sa_family), sizeof family);
  return family;
}

const sockaddr* as_sockaddr(const socket_address_t* address) {
  return reinterpret_cast<const sockaddr*>(address->address);
}

void fill_socket(socket_t* out, int domain, int type, int fd) {
  out->domain = domain;
  out->type = type;
  out->fd = fd;
  // UINT64_MAX means not in any poll set, so sockpoll_can_read returns -1 and sockpoll_detach
  // leaves the set alone.
  out->poll_index = UINT64_MAX;
  out->reader = nullptr;
  out->writer = nullptr;
}

void set_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  // A failure here is ignored, and the descriptor then stays inheritable.
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Family and type of a descriptor that came from elsewhere; 0 where the system cannot tell.
void describe(int fd, int* family, int* type) {
  sockaddr_storage local;
  socklen_t size = sizeof local;
  *family = AF_UNSPEC;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) *family = local.ss_family;
  *type = 0;
  socklen_t type_size = sizeof *type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, type, &type_size) != 0) *type = 0;
}

// Only a port number: the resolver would wrap "99999" to 34463 and take "" as port 0.
bool is_port(const char* service) {
  if (*service == '\0') return false;
  unsigned long value = 0;
  for (const char* c = service; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*c - '0');
    // The check after each digit keeps value small and rejects too large a port on its own. For
    // example, "65536" fails at its fifth digit.
    if (value > 65535) return false;
  }
  return true;
}

int address_inet(const char* host, const char* service, int socktype, socket_address_t* out) {
  TOOLBOX_CHECK(host != nullptr && service != nullptr && out != nullptr);
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  // AI_NUMERICHOST means no name lookup is done, so host must be a literal address.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = socktype;
  addrinfo* list = nullptr;
  // A service that is not a plain port number fails as EAI_SERVICE without calling the resolver,
  // so the gai_strerror text still fits.
  int code = is_port(service) ? getaddrinfo(host, service, &hints, &list) : EAI_SERVICE;
  // Only the first result is used, and it must fit the fixed address room.
  if (code == 0 && list->ai_addrlen > SOCKET_ADDRESS_ROOM) code = EAI_FAMILY;
  if (code == 0) {
    // Zeroing first leaves every byte past length at zero.
    memset(out->address, 0, sizeof out->address);
    memcpy(out->address, list->ai_addr, list->ai_addrlen);
    out->length = list->ai_addrlen;
  }
  if (list != nullptr) freeaddrinfo(list);
  if (code != 0) {
    socket__strerr = gai_strerror(code);
    return -1;
  }
  return 0;
}

// Removes a socket file that an earlier run left behind. A file of another kind, or a socket
// that somebody still answers on, stays, and the bind then fails with EADDRINUSE.
void remove_stale_socket_file(const socket_address_t* address, int type) {
  // One byte larger than sun_path and zero-filled, so a path that fills sun_path with no
  // terminator still ends in a zero.
  char path[sizeof(sockaddr_un::sun_path) + 1] = {};
  if (address->length <= kLocalPathOffset) return;
  // For example, a "/tmp/s" address has length kLocalPathOffset + 6, so 6 bytes are copied.
  size_t room = address->length - kLocalPathOffset;
  if (room > sizeof(sockaddr_un::sun_path)) room = sizeof(sockaddr_un::sun_path);
  memcpy(path, address->address + kLocalPathOffset, room);
  struct stat status;
  // An empty or abstract name is skipped. lstat checks the entry itself, so a symbolic link is
  // never taken for the socket it points to.
  if (path[0] == '\0' || lstat(path, &status) != 0 || !S_ISSOCK(status.st_mode)) return;
  int probe = socket(AF_UNIX, type, 0);
  if (probe < 0) return;
  // Non-blocking, so that a live server with a full backlog cannot hold the probe up.
  int flags = fcntl(probe, F_GETFL);
  // Only ECONNREFUSED, meaning nobody listens, removes the file. A successful connect, or EAGAIN
  // or EINPROGRESS from a live server, leaves it in place.
  if (flags >= 0 && fcntl(probe, F_SETFL, flags | O_NONBLOCK) == 0 &&
      connect(probe, as_sockaddr(address), static_cast<socklen_t>(address->length)) != 0 &&
      errno == ECONNREFUSED) {
    unlink(path);
  }
  close(probe);
}

// One recvmsg. With passed_fd set it offers room for a passed descriptor: the first one that
// arrives while *passed_fd is -1 is kept (close-on-exec), every other one is closed.
ssize_t recv_part(socket_t* socket, void* buffer, size_t length, int flags,
                  socket_address_t* sender, int* passed_fd) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr message;
  iovec piece;
  // The header is rebuilt inside the retry, so every attempt starts from the full name and control
  // sizes.
  ssize_t received = retry_eintr([&] {
    memset(&message, 0, sizeof message);
    piece.iov_base = buffer;
    piece.iov_len = length;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    if (passed_fd != nullptr) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
    }
    if (sender != nullptr) {
      message.msg_name = sender->address;
      message.msg_namelen = SOCKET_ADDRESS_ROOM;
    }
    return recvmsg(socket->fd, &message, flags);
  });
  if (received < 0) return received;
  if (sender != nullptr) sender->length = message.msg_namelen;
  if (passed_fd == nullptr) return received;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // The number of ints in this control message comes from its length minus the bare header
    // length.
    size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      if (*passed_fd < 0) {
        set_cloexec(fd);
        *passed_fd = fd;
      } else {
        close(fd);
      }
    }
  }
  return received;
}

int raw_recv(socket_t* socket, socket_address_t* sender, void* buffer, uint64_t* length) {
  TOOLBOX_CHECK(socket != nullptr && length != nullptr && (*length == 0 || buffer != nullptr));
  int error_number = 0;
  ssize_t received = 0;
  // Capped at SSIZE_MAX so the count that comes back fits the ssize_t result.
  size_t room = *length > SSIZE_MAX ? SSIZE_MAX : static_cast<size_t>(*length);
  if (socket->fd < 0) {
    error_number = EINVAL;
  } else if (room > 0) {  // a receive of 0 bytes would look like a closed peer
    socklen_t sender_size = SOCKET_ADDRESS_ROOM;
    received = retry_eintr([&] {
      sender_size = SOCKET_ADDRESS_ROOM;
      return sender != nullptr ? recvfrom(socket->fd, buffer, room, 0,
                                          reinterpret_cast<sockaddr*>(sender->address),
                                          &sender_size)
                               : recv(socket->fd, buffer, room, 0);
    });
    if (received < 0) {
      error_number = errno;
    } else {
      if (sender != nullptr) sender->length = sender_size;
      // An empty datagram is a message, not the end of anything.
      if (received == 0 && socket->type == SOCK_STREAM) socket_close(socket);
    }
  }
  *length = error_number != 0 ? 0 : static_cast<uint64_t>(received);
  // *length is 0 on failure, so a caller never uses a partial count from a failed call.
  return error_number != 0 ? socket_imp::fail(socket, error_number) : 0;
}

int raw_send(socket_t* socket, const socket_address_t* destination, const void* buffer,
             uint64_t* length) {
  TOOLBOX_CHECK(socket != nullptr && length != nullptr && (*length == 0 || buffer != nullptr));
  TOOLBOX_CHECK(destination == nullptr || destination->length <= SOCKET_ADDRESS_ROOM);
  int error_number = 0;
  ssize_t sent = 0;
  // One send only, with no loop: *length reports how many bytes went out, which may be fewer than
  // asked.
  size_t count = *length > SSIZE_MAX ? SSIZE_MAX : static_cast<size_t>(*length);
  if (socket->fd < 0) {
    error_number = EINVAL;
  } else {
    sent = retry_eintr([&] {
      // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE.
      return destination != nullptr
                 ? sendto(socket->fd, buffer, count, MSG_NOSIGNAL, as_sockaddr(destination),
                          static_cast<socklen_t>(destination->length))
                 : send(socket->fd, buffer, count, MSG_NOSIGNAL);
    });
    if (sent < 0) error_number = errno;
  }
  *length = error_number != 0 ? 0 : static_cast<uint64_t>(sent);
  return error_number != 0 ? socket_imp::fail(socket, error_number) : 0;
}

}  // namespace

namespace socket_imp {
int fail(socket_t* socket, int error_number) {
  socket->error = strerror(error_number);
  return -1;
}
}  // namespace socket_imp

extern "C" {

int socket_address_unix(const char* path, socket_address_t* out) {
  TOOLBOX_CHECK(path != nullptr && out != nullptr);
  size_t length = strlen(path);
  // The limit counts the terminating zero, so a path must be shorter than it.
  if (length >= SOCKET_UNIX_PATH_LIMIT) return fail_global(ENAMETOOLONG);
  // The system would take the empty path as an abstract name.
  if (length == 0) return fail_global(EINVAL);
  sockaddr_un local;
  memset(&local, 0, sizeof local);
  local.sun_family = AF_UNIX;
  memcpy(local.sun_path, path, length + 1);
  memset(out->address, 0, sizeof out->address);
  memcpy(out->address, &local, sizeof local);
  // For example, "/tmp/s" gives a length of kLocalPathOffset + 6, without the zero.
  out->length = kLocalPathOffset + length;
  return 0;
}

int socket_address_tcp(const char* host, const char* service, socket_address_t* out) {
  return address_inet(host, service, SOCK_STREAM, out);
}

int socket_address_udp(const char* host, const char* service, socket_address_t* out) {
  return address_inet(host, service, SOCK_DGRAM, out);
}

const char* socket_strerror(const socket_t* socket) {
  return socket != nullptr ? socket->error : socket__strerr;
}

// A backlog of 0 makes a client that connects, and a positive one a server that binds and, for
// streams, listens. A datagram socket with a backlog of 0 is refused with EINVAL.
int socket_open(const socket_address_t* address, int32_t backlog, int stream, socket_t* out) {
  TOOLBOX_CHECK(address != nullptr && out != nullptr && backlog >= 0);
  TOOLBOX_CHECK(address->length <= SOCKET_ADDRESS_ROOM);
  int family = address_family(address);
  int type = stream ? SOCK_STREAM : SOCK_DGRAM;
  socklen_t length = static_cast<socklen_t>(address->length);
  int error_number = 0;
  int fd = -1;
  int one = 1;
  if (!stream && backlog == 0) {
    error_number = EINVAL;
    goto done;
  }
  fd = socket(family, type, 0);
  if (fd < 0) {
    error_number = errno;
    goto done;
  }
  if (backlog == 0) {
    if (connect_blocking(fd, as_sockaddr(address), length) != 0) error_number = errno;
    goto done;
  }
  // SO_REUSEADDR lets a restarted server bind its address again while old connections still
  // linger.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    error_number = errno;
    goto done;
  }
  if (family == AF_UNIX) remove_stale_socket_file(address, type);
  if (bind(fd, as_sockaddr(address), length) != 0) {
    error_number = errno;
    goto done;
  }
  if (stream && listen(fd, backlog) != 0) error_number = errno;
// This is the single exit for every failure: it closes any descriptor already made, and only a
// success reaches set_cloexec and fill_socket.
done:
  if (error_number != 0) {
    if (fd >= 0) close(fd);
    return fail_global(error_number);
  }
  set_cloexec(fd);
  fill_socket(out, family, type, fd);
  return 0;
}

// Adopts the descriptor itself without a dup, and clears O_NONBLOCK because the framed sends and
// MSG_WAITALL receives here rely on blocking calls.
int socket_load(int descriptor, socket_t* out) {
  TOOLBOX_CHECK(out != nullptr);
  struct stat status;
  if (fstat(descriptor, &status) != 0) return fail_global(errno);
  if (!S_ISSOCK(status.st_mode)) return fail_global(ENOTSOCK);
  int family;
  int type;
  describe(descriptor, &family, &type);
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  set_cloexec(descriptor);
  fill_socket(out, family, type, descriptor);
  return 0;
}

void socket_dup(const socket_t* socket, socket_t* out) {
  TOOLBOX_CHECK(socket != nullptr && out != nullptr);
  // A failed dup gives a socket with fd -1, which socket_is_alive reports as 0, and no error text
  // is set.
  int fd = socket->fd >= 0 ? dup(socket->fd) : -1;
  if (fd >= 0) set_cloexec(fd);
  fill_socket(out, socket->domain, socket->type, fd);
}

void socket_close(socket_t* socket) {
  TOOLBOX_CHECK(socket != nullptr);
  if (socket->fd < 0) return;
  // Not retried on EINTR: the descriptor is released either way.
  close(socket->fd);
  // With fd at -1, a second close does nothing, and every other call reports EINVAL or treats the
  // socket as closed.
  socket->fd = -1;
}

int socket_accept(socket_t* listener, int close_listener, socket_t* out) {
  TOOLBOX_CHECK(listener != nullptr && out != nullptr);
  if (listener->fd < 0) return socket_imp::fail(listener, EINVAL);
  // The peer's address is not kept, and the new socket takes its domain and type from the
  // listener.
  int fd = retry_eintr([&] { return accept(listener->fd, nullptr, nullptr); });
  if (fd < 0) return socket_imp::fail(listener, errno);
  set_cloexec(fd);
  if (close_listener) socket_close(listener);
  fill_socket(out, listener->domain, listener->type, fd);
  return 0;
}

int socket_is_alive(const socket_t* socket) {
  TOOLBOX_CHECK(socket != nullptr);
  return socket->fd >= 0 ? 1 : 0;
}

int socket_inherit(socket_t* socket, int inherit) {
  TOOLBOX_CHECK(socket != nullptr);
  if (socket->fd < 0) return socket_imp::fail(socket, EINVAL);
  int flags = fcntl(socket->fd, F_GETFD);
  if (flags < 0) return socket_imp::fail(socket, errno);
  // Clearing FD_CLOEXEC lets a program started by exec keep the descriptor.
  flags = inherit ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
  if (fcntl(socket->fd, F_SETFD, flags) != 0) return socket_imp::fail(socket, errno);
  return 0;
}

const char* socket_peername(socket_t* socket) {
  TOOLBOX_CHECK(socket != nullptr);
  sockaddr_storage peer;  // 128 bytes
  socklen_t size = sizeof peer;
  int error_number = 0;
  int port = 0;
  const void* ip = nullptr;
  sockaddr_in peer4;
  sockaddr_in6 peer6;
  // Only IPv4 and IPv6 peers have a name here; local sockets and unconnected ones fail with
  // EINVAL.
  if (socket->fd < 0 || getpeername(socket->fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
    error_number = EINVAL;
  } else if (peer.ss_family == AF_INET) {
    memcpy(&peer4, &peer, sizeof peer4);
    ip = &peer4.sin_addr;
    port = ntohs(peer4.sin_port);
  } else if (peer.ss_family == AF_INET6) {
    memcpy(&peer6, &peer, sizeof peer6);
    ip = &peer6.sin6_addr;
    port = ntohs(peer6.sin6_port);
  } else {
    error_number = EINVAL;
  }
  if (error_number == 0 && inet_ntop(peer.ss_family, ip, ipstr, sizeof ipstr) == nullptr) {
    error_number = errno;
  }
  if (error_number != 0) {
    socket_imp::fail(socket, error_number);
    return nullptr;
  }
  snprintf(pname, sizeof pname, "%s:%d", ipstr, port);
  return pname;
}

int socket_msg_send(socket_t* socket, const socket_address_t* destination,
                    const socket_msg_t* message) {
  return socket_msg_send_dup(socket, destination, message, nullptr);
}

int socket_msg_send_dup(socket_t* socket, const socket_address_t* destination,
                        const socket_msg_t* message, const socket_t* passed) {
  TOOLBOX_CHECK(socket != nullptr && message != nullptr);
  TOOLBOX_CHECK(message->length == 0 || message->data != nullptr);
  TOOLBOX_CHECK(destination == nullptr || destination->length <= SOCKET_ADDRESS_ROOM);
  bool stream = socket->type == SOCK_STREAM;
  uint8_t header[SOCKET_FRAME_HEADER_LENGTH];
  iovec pieces[2];
  msghdr frame;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  uint64_t total = 0;
  uint64_t sent = 0;
  if (socket->fd < 0) return socket_imp::fail(socket, EINVAL);
  if (message->length > SOCKET_MSG_MAX_LENGTH) return socket_imp::fail(socket, EMSGSIZE);
  // An empty message is refused because the receiver treats a zero length header as EPROTO.
  if (message->length == 0) return socket_imp::fail(socket, EINVAL);

  memset(&frame, 0, sizeof frame);
  // For example, a 300-byte message gets the header bytes 00 00 01 2C.
  put_be32(header, static_cast<uint32_t>(message->length));
  pieces[0].iov_base = header;
  pieces[0].iov_len = sizeof header;
  pieces[1].iov_base = const_cast<uint8_t*>(message->data);
  pieces[1].iov_len = message->length;
  // A datagram keeps its own boundary, so it goes without the header.
  frame.msg_iov = stream ? pieces : pieces + 1;
  frame.msg_iovlen = stream ? 2 : 1;
  total = message->length + (stream ? sizeof header : 0);
  if (passed != nullptr) {
    memset(control, 0, sizeof control);
    frame.msg_control = control;
    frame.msg_controllen = sizeof control;
    // The frame carries one SCM_RIGHTS record with passed->fd; the receiver gets its own
    // descriptor, and the sender's stays open.
    cmsghdr* rights = CMSG_FIRSTHDR(&frame);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    int fd = passed->fd;
    memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  }
  if (!stream) {
    if (destination == nullptr) return socket_imp::fail(socket, EDESTADDRREQ);
    // A datagram sent to an address of another family is refused with EPFNOSUPPORT.
    if (address_family(destination) != socket->domain) {
      return socket_imp::fail(socket, EPFNOSUPPORT);
    }
    frame.msg_name = const_cast<uint8_t*>(destination->address);
    frame.msg_namelen = static_cast<socklen_t>(destination->length);
  }

  // A blocking stream send returns early only when a signal arrives midway; the receiver
  // needs the whole frame, so the rest follows (the descriptor went with the first part).
  while (sent < total) {
    ssize_t count = retry_eintr([&] { return sendmsg(socket->fd, &frame, MSG_NOSIGNAL); });
    if (count < 0) return socket_imp::fail(socket, errno);
    sent += static_cast<uint64_t>(count);
    if (!stream) break;
    // This drops the bytes already sent from the front of the iovecs. For example, if the header
    // and 100 payload bytes went out, the header piece is dropped and the payload piece moves on
    // by 100.
    size_t skip = static_cast<size_t>(count);
    while (skip > 0 && frame.msg_iovlen > 0) {
      if (skip >= frame.msg_iov[0].iov_len) {
        skip -= frame.msg_iov[0].iov_len;
        ++frame.msg_iov;
        --frame.msg_iovlen;
      } else {
        frame.msg_iov[0].iov_base = static_cast<uint8_t*>(frame.msg_iov[0].iov_base) + skip;
        frame.msg_iov[0].iov_len -= skip;
        skip = 0;
      }
    }
    // The descriptor already went with the first part, so later parts carry no control data.
    frame.msg_control = nullptr;
    frame.msg_controllen = 0;
  }
  return 0;
}

int socket_msg_recv(socket_t* socket, socket_address_t* sender, socket_msg_t* message) {
  return socket_msg_recv_dup(socket, sender, message, nullptr, nullptr);
}

int socket_msg_recv_dup(socket_t* socket, socket_address_t* sender, socket_msg_t* message,
                        int* descriptor_result, socket_t* passed) {
  TOOLBOX_CHECK(socket != nullptr && message != nullptr);
  TOOLBOX_CHECK(passed == nullptr || descriptor_result != nullptr);
  int error_number = 0;
  int received_fd = -1;
  // A descriptor is offered room only when the caller asked for one through passed.
  int* fd_slot = passed != nullptr ? &received_fd : nullptr;
  uint8_t header[SOCKET_FRAME_HEADER_LENGTH];
  uint64_t got = 0;
  uint64_t length = 0;
  ssize_t count = 0;
  bool peer_closed = false;
  int family = 0;
  int type = 0;

  if (socket->fd < 0) {
    error_number = EINVAL;
    goto done;
  }
  if (socket->type != SOCK_STREAM) {
    // A datagram is read whole in one receive, and the system discards whatever a longer datagram
    // has beyond SOCKET_MSG_MAX_LENGTH.
    count = recv_part(socket, s_raw, SOCKET_MSG_MAX_LENGTH, 0, sender, fd_slot);
    if (count < 0) error_number = errno;
    length = count < 0 ? 0 : static_cast<uint64_t>(count);
    goto done;
  }
  // MSG_WAITALL may still return early when a signal is caught, hence the loops.
  while (got < sizeof header) {
    count = recv_part(socket, header + got, sizeof header - got, MSG_WAITALL, nullptr, fd_slot);
    if (count < 0) {
      error_number = errno;
      goto done;
    }
    // A zero result means the peer closed. Whether this counts as a clean end or a cut frame
    // depends on how much header had arrived.
    if (count == 0) break;
    got += static_cast<uint64_t>(count);
  }
  // The peer closed between messages: this is not an error, and it comes back as an empty message
  // on a closed socket.
  if (got == 0) {
    peer_closed = true;
    goto done;
  }
  // Part of a header followed by a close is a cut frame, reported as EIO.
  if (got < sizeof header) {
    error_number = EIO;
    goto done;
  }
  length = get_be32(header);
  if (length == 0) {
    error_number = EPROTO;
    goto done;
  }
  if (length > SOCKET_MSG_MAX_LENGTH) {
    error_number = EMSGSIZE;
    goto done;
  }
  got = 0;
  while (got < length) {
    count = recv_part(socket, s_raw + got, length - got, MSG_WAITALL, nullptr, fd_slot);
    if (count < 0) {
      error_number = errno;
      goto done;
    }
    if (count == 0) {
      error_number = EIO;  // a cut frame is never handed out as a whole one
      goto done;
    }
    got += static_cast<uint64_t>(count);
  }

done:
  if (error_number != 0) {
    // A descriptor that came with a failed frame is closed so it is not left open.
    if (received_fd >= 0) close(received_fd);
    return socket_imp::fail(socket, error_number);
  }
  if (peer_closed) {
    socket_close(socket);
    message->data = nullptr;
    message->length = 0;
  } else {
    message->data = s_raw;
    message->length = length;
  }
  // descriptor_result is 0 when a descriptor arrived, and passed then gets its family and type
  // from describe.
  if (passed != nullptr) {
    *descriptor_result = received_fd >= 0 ? 0 : -1;
    if (received_fd >= 0) {
      describe(received_fd, &family, &type);
      fill_socket(passed, family, type, received_fd);
    }
  } else if (descriptor_result != nullptr) {
    *descriptor_result = -1;
  }
  return 0;
}

int socket_raw_recv(socket_t* socket, void* buffer, uint64_t* length) {
  return raw_recv(socket, nullptr, buffer, length);
}

int socket_raw_recvfrom(socket_t* socket, socket_address_t* sender, void* buffer,
                        uint64_t* length) {
  return raw_recv(socket, sender, buffer, length);
}

int socket_raw_send(socket_t* socket, const void* buffer, uint64_t* length) {
  return raw_send(socket, nullptr, buffer, length);
}

int socket_raw_sendto(socket_t* socket, const socket_address_t* destination, const void* buffer,
                      uint64_t* length) {
  return raw_send(socket, destination, buffer, length);
}

sockpoll_t* sockpoll_create(void) {
  // Returns nullptr when malloc fails; a new set has no entries.
  sockpoll_t* set = static_cast<sockpoll_t*>(malloc(sizeof(sockpoll_t)));
  if (set != nullptr) {
    set->entries = nullptr;
    set->count = 0;
  }
  return set;
}

void sockpoll_attach(sockpoll_t* set, socket_t* socket) {
  TOOLBOX_CHECK(set != nullptr && socket != nullptr && socket->fd >= 0);
  // The whole set is searched for the descriptor first: a second entry for it would outlive
  // the detach and make every later wait report the closed descriptor ready.
  const uint64_t count = set->count;
  uint64_t held = count;
  uint64_t free_entry = count;
  // The search stops at the first entry already holding the descriptor; until then it notes the
  // first free slot.
  for (uint64_t i = 0; i < count && held == count; ++i) {
    if (set->entries[i].fd == socket->fd) {
      held = i;
    } else if (set->entries[i].fd == -1 && free_entry == count) {
      free_entry = i;
    }
  }
  if (held == count && free_entry == count) {
    // The set grows by one entry. free_entry equals the old count, which is now below set->count,
    // so the new slot is filled below.
    pollfd* grown = static_cast<pollfd*>(realloc(set->entries, (count + 1) * sizeof(pollfd)));
    if (grown != nullptr) {
      set->entries = grown;
      ++set->count;
    }
  }
  if (held < count) {
    socket->poll_index = held;
  } else if (free_entry < set->count) {
    set->entries[free_entry].fd = socket->fd;
    // Only POLLIN is requested; poll reports POLLERR whether asked for or not.
    set->entries[free_entry].events = POLLIN;
    set->entries[free_entry].revents = 0;
    socket->poll_index = free_entry;
  }
}

void sockpoll_detach(sockpoll_t* set, socket_t* socket) {
  TOOLBOX_CHECK(set != nullptr && socket != nullptr);
  if (socket->poll_index < set->count) {
    // poll skips a negative fd, and a later attach reuses the slot.
    set->entries[socket->poll_index].fd = -1;
    set->entries[socket->poll_index].revents = 0;
  }
  // Forgetting the slot keeps a second detach or a stale can_read off the next owner's entry.
  socket->poll_index = UINT64_MAX;
}

int sockpoll_wait(sockpoll_t* set, int milliseconds) {
  TOOLBOX_CHECK(set != nullptr);
  // Not retried on EINTR: an interrupted wait must return to the caller (the client's SIGINT
  // handling relies on it).
  int ready = poll(set->entries, static_cast<nfds_t>(set->count), milliseconds);
  // A failed wait, such as one cut short by a signal, clears every revents and returns 0, so no
  // socket reads as ready.
  if (ready < 0) {
    for (uint64_t i = 0; i < set->count; ++i) set->entries[i].revents = 0;
    return 0;
  }
  return ready;
}

int sockpoll_can_read(const sockpoll_t* set, const socket_t* socket) {
  TOOLBOX_CHECK(set != nullptr && socket != nullptr);
  if (socket->poll_index >= set->count) return -1;
  // POLLERR counts as readable, so the next receive picks up the error.
  return (set->entries[socket->poll_index].revents & (POLLIN | POLLERR)) != 0 ? 1 : 0;
}

}  // extern "C"
