// Descriptor helpers of the asynchronous socket layer: flags, the select bound, socket files
// and the gentle close.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "toolbox/imp/socketio/socketio_internal.h"
#include "toolbox/runtime.h"

namespace SocketASync {
namespace detail {

void set_cloexec_nonblock(int fd) {
  // Neither call fails on an open descriptor.
  int fd_flags = fcntl(fd, F_GETFD);
  if (fd_flags != -1) fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC);
  int status_flags = fcntl(fd, F_GETFL);
  if (status_flags != -1) fcntl(fd, F_SETFL, status_flags | O_NONBLOCK);
}

void set_no_delay(int fd) {
  // The end mark of a framed message goes out as a block of its own; held back until the peer
  // acknowledges, it would cost a delayed acknowledgement per message. On a Unix-domain socket
  // the call fails and changes nothing.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool refuse_unselectable(int fd, const char* what) {
  if (fd < kSelectLimit) return false;
  Runtime.error("Socket descriptor %d of '%s' is beyond the select limit of %d!\n", fd, what,
                kSelectLimit);
  return true;
}

void unix_address(const char* path, struct sockaddr_un* address, socklen_t* length) {
  size_t path_length = strlen(path);
  TOOLBOX_CHECK(path_length < SOCKET_UNIX_PATH_LIMIT);
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path, path, path_length + 1);
  *length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + path_length);
}

bool unix_path_fits(const char* path, const char* too_long_format) {
  size_t path_length = strlen(path);
  if (path_length < SOCKET_UNIX_PATH_LIMIT) return true;
  Runtime.error(too_long_format, static_cast<long>(path_length));
  return false;
}

int bind_path(int fd, const struct sockaddr_un& address, socklen_t length) {
  if (address.sun_path[0] == '\0') {
    errno = EINVAL;
    return -1;
  }
  return bind(fd, reinterpret_cast<const struct sockaddr*>(&address), length);
}

int open_unix_socket(const char* path, int type, const char* too_long_format,
                     struct sockaddr_un* address, socklen_t* length) {
  if (!unix_path_fits(path, too_long_format)) return -1;
  unix_address(path, address, length);
  OwnedFd fd(socket(AF_UNIX, type, 0));
  if (fd.get() == -1) {
    Runtime.error("Unable to create socket: %s\n", strerror(errno));
    return -1;
  }
  if (refuse_unselectable(fd.get(), path)) return -1;
  return fd.release();
}

namespace {

// Whether a server still answers at the socket file: only a refused connection proves that no
// one does.
bool socket_file_in_use(const char* path, int type, int* probe_error) {
  *probe_error = 0;
  struct sockaddr_un address;
  socklen_t length;
  unix_address(path, &address, &length);
  OwnedFd probe(socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (probe.get() == -1) {
    *probe_error = errno;
    return true;
  }
  int result = retry_eintr(
      [&] { return connect(probe.get(), reinterpret_cast<struct sockaddr*>(&address), length); });
  int connect_error = result == 0 ? 0 : errno;
  if (connect_error == ECONNREFUSED) return false;
  if (connect_error == ENOENT) return false;  // gone meanwhile
  return true;
}

}  // namespace

int remove_stale_socket(const char* path, int type) {
  if (strlen(path) >= SOCKET_UNIX_PATH_LIMIT) return ENAMETOOLONG;
  struct stat status;
  if (lstat(path, &status) == -1) return errno == ENOENT ? 0 : errno;
  if (!S_ISSOCK(status.st_mode)) return EEXIST;
  int probe_error = 0;
  if (socket_file_in_use(path, type, &probe_error)) {
    return probe_error != 0 ? probe_error : EADDRINUSE;
  }
  if (unlink(path) == -1 && errno != ENOENT) return errno;
  return 0;
}

namespace {

// How long a closed connection waits for its peer to end the stream.
constexpr auto kLingerDeadline = std::chrono::seconds(2);
// Bytes read per descriptor and pass, so that a peer that keeps sending cannot hold the loop.
constexpr size_t kDrainBytes = 16 * kReadRoom;

struct Lingering {
  int fd;
  std::chrono::steady_clock::time_point deadline;
};

std::vector<Lingering> lingering;

// Discards what is readable, at most limit bytes. True when the stream ended or failed:
// nothing more can come.
bool drain(int fd, size_t limit) {
  static uint8_t scratch[kReadRoom];
  while (limit > 0) {
    size_t room = std::min(limit, sizeof scratch);
    ssize_t count = retry_eintr([&] { return recv(fd, scratch, room, 0); });
    if (count > 0) {
      limit -= static_cast<size_t>(count);
      continue;
    }
    if (count == 0) return true;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
  return false;
}

// Closes a descriptor that no pass will serve again. What is waiting on it is read first, as
// the gentle close does. On Linux a Unix-domain stream queues what the peer sent against the
// peer's send buffer, not our receive buffer, so the amount is asked for. A peer whose send
// was still blocked refills the queue while it is read: a receive buffer's worth more is read
// for it, and no more, so that a peer that keeps sending cannot hold the caller.
void close_lingering(int fd) {
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) == -1 || waiting < 0) waiting = 0;
  int room = 0;
  socklen_t size = sizeof room;
  size_t more = kDrainBytes;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, &size) == 0 && room > 0) {
    more = static_cast<size_t>(room);
  }
  drain(fd, static_cast<size_t>(waiting) + more);
  sock_close(fd);
}

}  // namespace

void close_gently(int fd) {
  // Closing with unread input makes the system send a reset, which makes the peer throw away
  // what it has received but not yet read: the tail of our last message.
  if (shutdown(fd, SHUT_WR) == -1 || drain(fd, kDrainBytes)) {
    sock_close(fd);
    return;
  }
  lingering.push_back(Lingering{fd, std::chrono::steady_clock::now() + kLingerDeadline});
}

void linger_build(fd_set* read_set, int* highest, uint32_t* wait) {
  auto now = std::chrono::steady_clock::now();
  for (auto it = lingering.begin(); it != lingering.end();) {
    if (now >= it->deadline) {
      close_lingering(it->fd);
      it = lingering.erase(it);
    } else {
      poll_fd_set(it->fd, read_set, highest);
      auto left = std::chrono::ceil<std::chrono::milliseconds>(it->deadline - now);
      *wait = std::min<uint32_t>(*wait, static_cast<uint32_t>(left.count()));
      ++it;
    }
  }
}

void linger_dispatch(fd_set* read_set) {
  for (auto it = lingering.begin(); it != lingering.end();) {
    if (FD_ISSET(it->fd, read_set) && drain(it->fd, kDrainBytes)) {
      sock_close(it->fd);
      it = lingering.erase(it);
    } else {
      ++it;
    }
  }
}

void linger_forget_closed() {
  // Closed behind the layer's back: the number is no longer the layer's to read or close, and
  // closing it again would close whatever is opened under it next.
  std::erase_if(lingering, [](const Lingering& entry) {
    return fcntl(entry.fd, F_GETFD) == -1 && errno == EBADF;
  });
}

void linger_finish_all() {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    fd_set watched;
    FD_ZERO(&watched);
    int highest = 0;
    uint32_t wait = UINT32_MAX;
    linger_build(&watched, &highest, &wait);
    if (lingering.empty()) return;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(wait);
    fd_set read_set;
    int ready = select_readable(watched, highest, &read_set, &until);
    if (ready == -1) {
      const size_t before = lingering.size();
      if (errno == EBADF) linger_forget_closed();
      if (lingering.size() < before) continue;
      // Waiting is impossible: close them now, as at their deadlines.
      for (const Lingering& entry : lingering) close_lingering(entry.fd);
      lingering.clear();
      return;
    }
    if (ready > 0) linger_dispatch(&read_set);
  }
}

}  // namespace detail

size_t lingering_count() { return detail::lingering.size(); }

}  // namespace SocketASync
