/*
 * Test helpers for the socket layer. run_in_child forks so that a case can start the process-wide
 * layer on its own, and returns the child's exit status and its captured stdout and stderr. Peer
 * is a plain blocking socket that plays the far end of a connection. Other helpers poll the layer
 * until a condition holds or inspect its send queues. LayerTest starts the layer once per process,
 * and at teardown it clears the callbacks of the listeners, clients and endpoints a test left
 * behind, releases them, and polls until layer_is_empty holds.
 */
#include "socketio_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "layer_state.h"

namespace socketio_test {

namespace {

std::string read_whole(FILE* file) {
  std::string result;
  // The child wrote through a descriptor that shares this file's offset, so the offset sits at the
  // end until it is rewound.
  rewind(file);
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) result.append(chunk, n);
  return result;
}

}  // namespace

ChildResult run_in_child(const char* debug_value, const std::function<void()>& body,
                         bool start_layer) {
  // Flushing before fork keeps buffered output from being copied into the child and written twice.
  fflush(stdout);
  fflush(stderr);
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  pid_t pid = fork();
  if (pid == 0) {
    // A hung child dies of SIGALRM, so the parent's waitpid still returns.
    alarm(60);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    if (debug_value != nullptr) {
      setenv("KORVEX_SOCKIO", debug_value, 1);
    } else {
      unsetenv("KORVEX_SOCKIO");
    }
    if (start_layer) SocketASync::msg_init();
    body();
    fflush(stdout);
    fflush(stderr);
    // _exit skips exit handlers inherited from the parent; exit code 1 means an expectation failed
    // in the child.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  ChildResult result;
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal death maps to 128 plus its number, e.g. SIGALRM (14) gives 142, so a timeout shows as
  // non-zero.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_whole(out);
  result.err = read_whole(err);
  fclose(out);
  fclose(err);
  return result;
}

// Takes over other's descriptor and failure code after closing its own, and sets other to -1 so it
// no longer owns that descriptor.
Peer& Peer::operator=(Peer&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    failure_ = other.failure_;
    other.fd_ = -1;
  }
  return *this;
}

Peer Peer::tcp(uint16_t port) {
  Peer peer(socket(AF_INET, SOCK_STREAM, 0));
  struct sockaddr_in address = test_support::loopback_address(port);
  if (connect(peer.fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("connect: ") + strerror(errno));
  }
  return peer;
}

Peer Peer::unix_stream(const std::string& path) {
  Peer peer(socket(AF_UNIX, SOCK_STREAM, 0));
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The address is zeroed and at most size - 1 bytes are copied, so sun_path stays NUL-terminated;
  // longer paths are cut short.
  strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(peer.fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("connect: ") + strerror(errno));
  }
  return peer;
}

void Peer::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Peer::reset() {
  // Linger on with a zero timeout makes close send a reset instead of an orderly shutdown.
  struct linger abort_on_close = {1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  close();
}

void Peer::write_all(const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // send may write only part of the data; the loop continues from done and retries on EINTR.
    ssize_t n = send(fd_, data.data() + done, data.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("send: ") + strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
}

// Drains without blocking: true means the socket is still open with nothing more to read now,
// false means end of stream or an error, and the first error is kept in failure_.
bool Peer::read_available(std::string* out) {
  char chunk[65536];
  for (;;) {
    ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      out->append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
    if (failure_ == 0) failure_ = errno;
    return false;
  }
}

// Blocks until the stream ends: returns 0 at an orderly end, or the errno of the first error other
// than EINTR.
int Peer::read_to_end(std::string* out) {
  char chunk[65536];
  for (;;) {
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      out->append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      if (failure_ == 0) failure_ = errno;
      return errno;
    }
  }
}

// Reads back the port the kernel chose for a socket bound to port "0".
uint16_t bound_port(int fd) {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// done is checked before each of at most max_passes polls and once after the last, so a condition
// that already holds costs no poll.
bool pass_until(const std::function<bool()>& done, int max_passes) {
  for (int i = 0; i < max_passes; ++i) {
    if (done()) return true;
    SocketASync::poll(10);
  }
  return done();
}

size_t queue_length(const SocketASync::Connection* connection) {
  size_t blocks = 0;
  for (SocketASync::Block* block = connection->send_head; block != nullptr; block = block->next) {
    ++blocks;
  }
  return blocks;
}

// Pads dir plus "/" with 'p' to exactly length characters, e.g. dir "/tmp" with length 8 gives
// "/tmp/ppp".
std::string path_of_length(const std::string& dir, size_t length) {
  std::string path = dir + "/";
  if (path.size() > length) throw std::runtime_error("temporary directory path too long");
  path.append(length - path.size(), 'p');
  return path;
}

namespace {

void drop_queue(SocketASync::Connection* connection) {
  while (connection->send_head != nullptr) {
    SocketASync::Block* next = connection->send_head->next;
    delete connection->send_head;
    connection->send_head = next;
  }
  connection->send_tail = nullptr;
}

}  // namespace

void LayerTest::SetUp() {
  // Runs msg_init only once per process, on the first test's SetUp.
  static bool started = false;
  if (!started) {
    // The flags are process-wide and never cleared: this process stays quiet.
    unsetenv("KORVEX_SOCKIO");
    SocketASync::msg_init();
    started = true;
  }
  alarm(120);
}

void LayerTest::TearDown() {
  using namespace SocketASync;
  for (state_t* state : {&pending_state, &running_state}) {
    // The tests' callbacks may refer to locals that are gone by now.
    std::vector<Listener*> listeners(state->listeners.begin(), state->listeners.end());
    for (Listener* listener : listeners) {
      listener->on_accept = nullptr;
      listener->on_close = nullptr;
      destroy_listener(listener);
    }
    // Clients are not destroyed here: with no receiver, an empty queue and closing set, the polls
    // in pass_until are left to close them.
    for (Client* client : state->clients) {
      client->on_close = nullptr;
      client->has_receiver = false;
      drop_queue(client);
      client->closing = true;
    }
    for (EndPoint* endpoint : state->endpoints) {
      endpoint->on_receive = nullptr;
      endpoint_destroy(endpoint);
    }
  }
  // Up to 500 polls give closing objects time to finish before the layer must report itself empty.
  EXPECT_TRUE(pass_until(layer_is_empty, 500)) << "the layer kept objects or descriptors";
  alarm(0);
}

}  // namespace socketio_test
