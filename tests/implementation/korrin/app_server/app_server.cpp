/*
 * Runs a scripted TCP peer for korrin tests. The constructor binds a listening socket on loopback
 * to a port the system picks. start then accepts one connection per script, in order, on its own
 * thread, and runs that script's steps through a Connection before draining until the client
 * closes. Every record lives in a deque in Shared, guarded by a mutex and condition variable, so
 * wait_for_frames can watch it grow. finish writes to a stop pipe that every blocked poll also
 * watches, joins the thread and copies the records out. serve_here does the same on the calling
 * thread and keeps no records.
 */
#include "korrin/app_server/app_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korrin_test {

namespace {

// Frame headers of 0 or above 65535 bytes are reported as problems. kReadChunk caps each recv.
constexpr uint32_t kFrameLimit = 65535;
constexpr size_t kReadChunk = 65536;

// Reads errno at once, so call it right after the failing call.
std::string system_text(const char* call) { return std::string(call) + ": " + strerror(errno); }

// Big-endian: 70001 (0x11171) becomes the bytes 00 01 11 71.
Bytes header_bytes(uint32_t length) {
  Bytes header(4, '\0');
  header[0] = static_cast<char>((length >> 24) & 0xFF);
  header[1] = static_cast<char>((length >> 16) & 0xFF);
  header[2] = static_cast<char>((length >> 8) & 0xFF);
  header[3] = static_cast<char>(length & 0xFF);
  return header;
}

// Polls fd and the stop pipe. 1: fd is ready, 0: stopped with fd not ready, -1: poll failed.
int poll_or_stop(int fd, short events, int stop_fd) {
  // Waits without timeout. fd is checked before the stop pipe, so data that is still pending is
  // read even after a stop. The pipe is never read, so once finish writes to it, every later poll
  // returns at once.
  for (;;) {
    struct pollfd entries[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    int ready = poll(entries, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (entries[0].revents != 0) return 1;
    if (entries[1].revents != 0) return 0;
  }
}

}  // namespace

// Records of all accepted connections, guarded by lock; changed is signalled on each change.
struct Connection::Shared {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Received> received;  // references stay valid while it grows at the end
  std::thread thread;
  bool started = false;
};

// ---- Script ---------------------------------------------------------------------------------

Script& Script::expect_frame() {
  // With nullptr the payload is only recorded.
  steps.push_back([](Connection& connection) { return connection.read_frame(nullptr); });
  return *this;
}

Script& Script::expect_raw(uint64_t count) {
  steps.push_back([count](Connection& connection) { return connection.read_raw(count, nullptr); });
  return *this;
}

Script& Script::send_frame(const Bytes& payload) {
  steps.push_back([payload](Connection& connection) { return connection.send_frame(payload); });
  return *this;
}

Script& Script::send_raw(const Bytes& bytes, size_t piece) {
  steps.push_back([bytes, piece](Connection& connection) { return connection.send_raw(bytes, piece); });
  return *this;
}

Script& Script::send_header(uint32_t length) { return send_raw(header_bytes(length)); }

Script& Script::close() {
  // Returning false ends the script. The drain that follows returns at once because the descriptor
  // is already -1.
  steps.push_back([](Connection& connection) {
    connection.close();
    return false;
  });
  return *this;
}

Script& Script::run(Step step) {
  steps.push_back(std::move(step));
  return *this;
}

// ---- Connection -----------------------------------------------------------------------------

Connection::Connection(int fd, int stop_fd, Received* record, Shared* shared)
    : fd_(fd), stop_fd_(stop_fd), record_(record), shared_(shared) {}

// Closes the socket when a script ends early or normally.
Connection::~Connection() { close(); }

// Idempotent: fd_ is reset, so a second call does nothing.
void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Notifies after every change, so wait_for_frames rechecks its condition.
void Connection::update(const std::function<void(Received&)>& change) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  change(*record_);
  shared_->changed.notify_all();
}

void Connection::note_problem(const std::string& text) {
  update([&text](Received& record) {
    // The first problem wins; a later one caused by it, such as read_raw's after a failed recv,
    // does not overwrite it.
    if (record.problem.empty()) record.problem = text;
  });
}

bool Connection::wait_readable() {
  if (fd_ < 0) return false;
  int ready = poll_or_stop(fd_, POLLIN, stop_fd_);
  if (ready < 0) note_problem(system_text("poll"));
  return ready == 1;
}

// Loops until count bytes arrive. A return of 0 from recv is an orderly close: the close is
// recorded and the socket is closed. A stop returns false without recording anything.
bool Connection::read_exact(void* buffer, uint64_t count) {
  char* cursor = static_cast<char*>(buffer);
  while (count > 0) {
    if (!wait_readable()) return false;
    size_t want = count < kReadChunk ? static_cast<size_t>(count) : kReadChunk;
    ssize_t got = recv(fd_, cursor, want, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A reset is how a client that closed with unread data in its buffer goes away.
      if (got < 0 && errno != ECONNRESET) note_problem(system_text("recv"));
      update([](Received& record) { record.client_closed = true; });
      close();
      return false;
    }
    cursor += got;
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

bool Connection::read_frame(Bytes* payload) {
  unsigned char header[4];
  if (!read_exact(header, sizeof(header))) return false;
  uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                    (uint32_t{header[2]} << 8) | uint32_t{header[3]};
  // A bad header is reported, but the connection stays open for the drain.
  if (length == 0 || length > kFrameLimit) {
    note_problem("client sent a frame header of " + std::to_string(length) + " bytes");
    return false;
  }
  Bytes bytes(length, '\0');
  if (!read_exact(bytes.data(), length)) {
    note_problem("client closed inside a frame");
    return false;
  }
  // The payload is recorded only once it is complete.
  update([&bytes](Received& record) { record.frames.push_back(bytes); });
  if (payload != nullptr) *payload = std::move(bytes);
  return true;
}

bool Connection::read_raw(uint64_t count, Bytes* out) {
  Bytes bytes(count, '\0');
  bool complete = read_exact(bytes.data(), count);
  if (!complete) note_problem("client sent fewer raw bytes than expected");
  // What did arrive is recorded either way; read_exact stopped at the first missing byte.
  update([&bytes](Received& record) { record.raw += bytes; });
  if (out != nullptr) *out = bytes;
  return complete;
}

bool Connection::discard_raw(uint64_t count) {
  char scratch[kReadChunk];
  while (count > 0) {
    uint64_t piece = count < sizeof(scratch) ? count : sizeof(scratch);
    if (!read_exact(scratch, piece)) return false;
    count -= piece;
  }
  return true;
}

bool Connection::send_raw(const Bytes& bytes, size_t piece) {
  size_t offset = 0;
  while (offset < bytes.size()) {
    if (fd_ < 0) return false;
    size_t left = bytes.size() - offset;
    // piece 0, or a piece at least the remainder, sends the rest in one call. With 10 bytes and
    // piece 4 the sends are 4, 4 and 2. send may take fewer bytes; offset then advances only by
    // what was sent.
    size_t want = piece > 0 && piece < left ? piece : left;
    int ready = poll_or_stop(fd_, POLLOUT, stop_fd_);
    if (ready != 1) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE in the
    // test process.
    ssize_t sent = send(fd_, bytes.data() + offset, want, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) {
      note_problem(system_text("send"));
      close();
      return false;
    }
    offset += static_cast<size_t>(sent);
  }
  return true;
}

bool Connection::send_frame(const Bytes& payload) {
  return send_raw(header_bytes(static_cast<uint32_t>(payload.size())) + payload);
}

void Connection::drain() {
  char scratch[kReadChunk];
  // Reads until close or stop; everything that arrives goes to trailing.
  while (wait_readable()) {
    ssize_t got = recv(fd_, scratch, sizeof(scratch), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      update([](Received& record) { record.client_closed = true; });
      close();
      return;
    }
    update([&scratch, got](Received& record) { record.trailing.append(scratch, static_cast<size_t>(got)); });
  }
}

// ---- AppServer ------------------------------------------------------------------------------

AppServer::AppServer() : shared_(new Connection::Shared) {
  // The close-on-exec flags here and in socket keep korrin child processes from inheriting these
  // descriptors.
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error(system_text("pipe2"));
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error(system_text("socket"));
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the choice back.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (bind(listen_fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(system_text("bind/listen"));
  }
  port_ = ntohs(address.sin_port);
}

AppServer::~AppServer() {
  // Skipped when start was never called or finish already joined the thread.
  if (shared_->started && shared_->thread.joinable()) finish();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

bool AppServer::accept_one(int* fd) {
  for (;;) {
    int ready = poll_or_stop(listen_fd_, POLLIN, stop_pipe_[0]);
    if (ready != 1) return false;
    int accepted = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
      // A connection aborted before accept is skipped and the wait goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return false;
    }
    int one = 1;
    // Pieces sent one by one should leave one by one.
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    *fd = accepted;
    return true;
  }
}

void AppServer::run_script(int fd, Script& script) {
  Received* record = nullptr;
  {
    // The record is appended and announced before any step runs, so received.size() counts
    // accepted connections even when nothing arrives.
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->received.emplace_back();
    record = &shared_->received.back();
    shared_->changed.notify_all();
  }
  Connection connection(fd, stop_pipe_[0], record, shared_.get());
  for (Script::Step& step : script.steps) {
    // The first failing step ends the script; the drain always follows.
    if (!step(connection)) break;
  }
  connection.drain();
}

void AppServer::start(std::vector<Script> scripts) {
  shared_->started = true;
  shared_->thread = std::thread([this, scripts = std::move(scripts)]() mutable {
    for (Script& script : scripts) {
      int fd = -1;
      // A stop or accept failure ends the thread. Connections beyond the script count are never
      // accepted.
      if (!accept_one(&fd)) return;
      run_script(fd, script);
    }
  });
}

void AppServer::serve_here(const std::function<Script()>& make_script, size_t connection_limit) {
  for (size_t served = 0; connection_limit == 0 || served < connection_limit; ++served) {
    int fd = -1;
    if (!accept_one(&fd)) return;
    Script script = make_script();
    run_script(fd, script);
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Clearing is only possible here because the record pointer belonged to the run_script that
    // has just returned.
    shared_->received.clear();  // a long run keeps nothing of earlier connections
  }
}

bool AppServer::wait_for_frames(size_t index, size_t count, int timeout_seconds) {
  std::unique_lock<std::mutex> guard(shared_->lock);
  // After the timeout it returns the condition's current value.
  return shared_->changed.wait_for(guard, std::chrono::seconds(timeout_seconds), [this, index, count] {
    return shared_->received.size() > index && shared_->received[index].frames.size() >= count;
  });
}

std::vector<Received> AppServer::finish() {
  char byte = 1;
  // One byte wakes every poll for good; EINTR retries the write.
  while (write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  if (shared_->thread.joinable()) shared_->thread.join();
  std::lock_guard<std::mutex> guard(shared_->lock);
  return std::vector<Received>(shared_->received.begin(), shared_->received.end());
}

}  // namespace korrin_test
