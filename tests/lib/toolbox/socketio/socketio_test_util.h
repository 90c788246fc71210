// Fixtures and peers for the asynchronous socket layer's tests.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/probes.h"
#include "toolbox/socketio.h"

namespace socketio_test {

// Collects what a standard stream receives at descriptor level while the object lives.
class Capture : public test_support::Capture {
 public:
  explicit Capture(FILE* stream) : test_support::Capture(stream), stream_(stream) {}
  // Flushes the stream, stops capturing and returns what reached the descriptor.
  std::string text() {
    fflush(stream_);
    return test_support::Capture::text();
  }

 private:
  FILE* stream_;
};

struct ChildResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; 1 when an expectation in the child failed
};

// Runs body in a forked child with KORVEX_SOCKIO set to debug_value (unset when null) and the
// layer started there (unless start_layer is false). The debug flags are process-wide, so every
// check of them and of debug lines runs in a child. Expectations in body count: the child exits
// 1 when one failed.
ChildResult run_in_child(const char* debug_value, const std::function<void()>& body,
                         bool start_layer = true);

// A plain socket of the test's own (the far side of a connection), closed on destruction.
class Peer {
 public:
  Peer() = default;
  explicit Peer(int fd) : fd_(fd) {}
  ~Peer() { close(); }
  Peer(Peer&& other) noexcept : fd_(other.fd_), failure_(other.failure_) { other.fd_ = -1; }
  Peer& operator=(Peer&& other) noexcept;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  static Peer tcp(uint16_t port);
  static Peer unix_stream(const std::string& path);

  int fd() const { return fd_; }
  void close();
  // Closes with a reset instead of an orderly end of stream.
  void reset();
  // Writes all bytes (blocking).
  void write_all(const std::string& data);
  // Reads what is there without waiting; appends it to out. False once the stream ended or a
  // read failed (see failure).
  bool read_available(std::string* out);
  // The error number of the first failed read, or 0.
  int failure() const { return failure_; }
  // Reads until the peer ends the stream; the error number of a failed read, or 0.
  int read_to_end(std::string* out);

 private:
  int fd_ = -1;
  int failure_ = 0;
};

// The port a listener (or any bound socket) is bound to.
uint16_t bound_port(int fd);

// Runs passes of the loop (10 ms each) until done() holds; false when it did not within
// max_passes.
bool pass_until(const std::function<bool()>& done, int max_passes = 1000);

// Blocks in the connection's send queue.
size_t queue_length(const SocketASync::Connection* connection);

// Path in dir padded with 'p' characters to exactly length bytes.
std::string path_of_length(const std::string& dir, size_t length);

// Starts the layer once per process, bounds every test with an alarm, and at the end
// destroys, closes and runs passes until the registries are empty and nothing lingers.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace socketio_test
