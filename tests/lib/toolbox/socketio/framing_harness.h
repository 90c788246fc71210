// Connections of the asynchronous layer over one end of a socketpair, driven by hand without
// the loop: the test feeds the receiver as the loop would and writes to the far end, where a
// blocking read of the layer finds the bytes. Callbacks record what they are given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolbox/basic_types.h"

#include "socketio_test_util.h"

namespace socketio_test {

class PairConnection {
 public:
  explicit PairConnection(const char* name = "pair");
  // Closes the connection's descriptor and frees it.
  ~PairConnection();
  PairConnection(const PairConnection&) = delete;
  PairConnection& operator=(const PairConnection&) = delete;

  // Hands bytes to the connection's receiver, as the loop does after a read.
  void feed(const std::string& bytes);
  // Reads what the far end has sent and feeds it, batch by batch, until nothing is left or the
  // connection is closing.
  void pump();
  // The blocks of the send queue, head first.
  std::vector<std::string> queued() const;

  SocketASync::Connection* connection;
  Peer peer;  // the far end
};

// What the framing callbacks of one connection were given; the connection's context.
struct Recorder {
  std::vector<std::string> messages;  // zero-terminated messages, in order
  std::function<void(Buffer*)> on_buffer;  // runs after a zero-terminated message is recorded
  // The chunked callback's body; without one, each message is read whole into chunked.
  std::function<void(SocketASync::Message::Inbound*)> on_inbound;
  std::vector<std::vector<std::string>> chunked;  // one entry per message, one string per chunk
  int deliveries = 0;
};

void record_message(Buffer* message, void* context, SocketASync::Connection*);
void record_inbound(void* context, SocketASync::Message::Inbound* inbound);

// A pair connection whose context is its recorder, with the given framing installed (none
// leaves it without).
struct Harness {
  explicit Harness(uint32_t framing, const char* name = "pair");
  SocketASync::Connection* connection() { return pair.connection; }
  SocketASync::Encoding::ZeroTerminated::Encoder* zero_terminated();
  SocketASync::Encoding::Chunked::Encoder* chunked();

  PairConnection pair;
  Recorder recorder;
};

// Pulls chunks up to the end mark, appending each to chunks as it arrives (so that what came
// before a failure stays visible).
void read_chunks(SocketASync::Message::Inbound* inbound, std::vector<std::string>* chunks);

// A chunk of the chunked framing: big-endian length, then the payload.
std::string chunk(const std::string& payload);
// A chunk header announcing size bytes.
std::string chunk_header(uint32_t size);
// The empty chunk that ends a message.
std::string end_mark();

// Expects call to throw an Error of that kind and text.
void expect_error(const std::function<void()>& call, Error::Type type, const std::string& text);

}  // namespace socketio_test
