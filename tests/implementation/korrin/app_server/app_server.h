// A scripted stand-in for the application server, for tests and the demo. The real server is
// not part of this system; this one only speaks the framing (a 4-byte big-endian length, then
// the payload) and whatever bytes a script tells it to send.
//
// It listens on 127.0.0.1 on a port the system picks and serves one script per accepted
// connection, in order, on a thread of its own. Each script is a list of steps: expect a framed
// message (its exact payload is recorded), expect raw bytes, send frames or raw bytes (also in
// small pieces, also malformed), close, or run a step of the caller's own. After its last step a
// connection keeps reading until the client closes it and records what else arrived.
//
// The server's framing is written here from scratch, on plain POSIX calls, so that it checks the
// client's framing rather than sharing it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korrin_test {

using Bytes = std::string;

// What one connection received.
struct Received {
  std::vector<Bytes> frames;  // payloads of the framed messages that expect steps took, in order
  Bytes raw;                  // bytes taken by expect_raw steps, in order
  Bytes trailing;             // bytes that arrived after the script's steps, until the close
  bool client_closed = false; // the client closed the connection (seen by any read)
  std::string problem;        // what went wrong on the server's side, empty when nothing did
};

class Connection;

// The steps of one connection. Built by chaining: Script().expect_frame().send_frame(reply).
class Script {
 public:
  using Step = std::function<bool(Connection&)>;  // false ends the script early

  // Receives one framed message and records its payload.
  Script& expect_frame();
  // Receives exactly count raw bytes and records them.
  Script& expect_raw(uint64_t count);
  // Sends payload as one frame.
  Script& send_frame(const Bytes& payload);
  // Sends bytes as they are, in one piece or in pieces of at most piece bytes (each its own send).
  Script& send_raw(const Bytes& bytes, size_t piece = 0);
  // Sends only a frame header announcing length (any 32-bit value).
  Script& send_header(uint32_t length);
  // Closes the connection at once; the script ends.
  Script& close();
  // A step of the caller's own.
  Script& run(Step step);

  std::vector<Step> steps;
};

// A connection as a step sees it. Every call returns false when the client has closed the
// connection, on a failure (both recorded) or once the server is being stopped with nothing left
// to read.
class Connection {
 public:
  struct Shared;
  Connection(int fd, int stop_fd, Received* record, Shared* shared);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Receive one frame / exactly count raw bytes, record them and copy them to out when not null.
  bool read_frame(Bytes* payload);
  bool read_raw(uint64_t count, Bytes* out);
  // Receives exactly count raw bytes and keeps nothing of them.
  bool discard_raw(uint64_t count);
  bool send_frame(const Bytes& payload);
  bool send_raw(const Bytes& bytes, size_t piece = 0);
  // Reads until the client closes; the bytes go to the record's trailing bytes.
  void drain();
  void close();
  bool is_open() const { return fd_ >= 0; }
  // Records a problem of the server's side (first one wins).
  void note_problem(const std::string& text);

 private:
  // Waits until fd_ is readable (true) or the server is stopped with nothing to read (false).
  bool wait_readable();
  bool read_exact(void* buffer, uint64_t count);

  // Appends to the record under the server's lock, so that tests may watch it while it grows.
  void update(const std::function<void(Received&)>& change);

  int fd_;
  int stop_fd_;
  Received* record_;
  Shared* shared_;
};

class AppServer {
 public:
  // Listens on 127.0.0.1, port chosen by the system. Throws std::runtime_error when it cannot.
  AppServer();
  // Stops the server if finish() was not called.
  ~AppServer();
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }

  // Serves scripts[i] on the i-th accepted connection. Call once.
  void start(std::vector<Script> scripts);

  // Waits until connection index has recorded count frames; false after timeout_seconds.
  bool wait_for_frames(size_t index, size_t count, int timeout_seconds = 30);

  // Stops accepting, lets the current connection read what its client left behind, and returns
  // what every accepted connection received (fewer entries than scripts when the client made
  // fewer connections). Call after the client has ended.
  std::vector<Received> finish();

  // Serves connection_limit connections on the calling thread (0: without end), each with the
  // script that make_script returns. For standalone servers; do not mix with start().
  void serve_here(const std::function<Script()>& make_script, size_t connection_limit);

 private:
  bool accept_one(int* fd);
  void run_script(int fd, Script& script);

  int listen_fd_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::unique_ptr<Connection::Shared> shared_;
};

}  // namespace korrin_test
