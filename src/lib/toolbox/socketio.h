// The asynchronous socket layer: listeners, clients and their connections over TCP and
// Unix-domain stream sockets, zero-terminated and chunked messages on those connections,
// Unix-domain datagram endpoints, and the select loop that serves them all on one thread.
// Programs start and drive it through Runtime (startsocket, poll, flush, shutdown).
//
// Ownership: every Listener, Client and EndPoint belongs to the layer from its creation until
// the loop (or destroy_listener) frees it. Callers keep borrowed pointers and an opaque context
// of their own, which the layer stores and passes but never dereferences or frees. A connection
// pointer stays valid until its on_close call returns; an endpoint pointer until the pass after
// endpoint_destroy.
//
// Threading: single-threaded. Every operation runs on the thread that runs poll, and every
// callback runs inside a pass of poll on that thread. Callbacks may queue bytes, mark
// connections and endpoints closing and create new objects (served from the next pass); they
// must not call destroy_listener, poll or flush.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "toolbox/buffer.h"
#include "toolbox/socket_wire.h"

namespace SocketASync {

struct Connection;
struct EndPoint;

namespace Message {
struct Inbound;
}  // namespace Message

// Framing kinds held in Connection::encoding.
namespace Encoding {
constexpr uint32_t none = 0;
constexpr uint32_t zero_terminated = 1;
constexpr uint32_t chunked = 2;
// Largest chunk, and largest zero-terminated message, that a connection accepts from its peer.
// Anything larger is a protocol error: the connection is marked closing and nothing of that
// size is allocated.
constexpr uint32_t receive_limit = 16 * 1024 * 1024;
}  // namespace Encoding

// One piece of bytes waiting to be sent. bytes.consume() advances as bytes go out.
struct Block {
  Block() : bytes(0) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  Buffer bytes;
  Block* next = nullptr;
};

// Receives every chunk of bytes the loop reads on a connection. The bytes are lent for the
// call only: they live in one buffer shared by all connections.
using Receiver = std::function<void(uint8_t* data, uint32_t length, void* context, Connection*)>;
// The form in which framings and users install a receiver.
using RawReceiver = void (*)(const uint8_t* data, uint32_t length, void* context, Connection*);
// Result becomes the accepted connection's context.
using AcceptCallback = std::function<void*(void* listener_context, Connection*)>;
// Called after the connection's descriptor is closed (fd is -1 by then; a gentle close may still
// finish the stream in later passes, or at msg_shutdown, and owns the descriptor until then: see
// msg_shutdown); the connection is freed when it returns.
using CloseCallback = std::function<void(void* connection_context, Connection*)>;
// payload and sender are lent for the call only. sender is "" for an unbound sender.
using ReceiveCallback = std::function<void(void* context, const uint8_t* payload, uint16_t length,
                                           const char* sender, EndPoint*)>;

// One connected stream socket: accepted by a listener, or the first part of a Client.
struct Connection {
  Connection() = default;
  // Frees the send queue and the framing state; never closes fd.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int32_t fd = 0;  // non-blocking and close-on-exec once opened
  Block* send_head = nullptr;  // owned queue; head and tail both null or both set
  Block* send_tail = nullptr;
  bool has_receiver = false;
  bool closing = false;  // not read any more, accepts no new bytes, closed once drained
  Receiver receiver;
  std::string name;  // identity in log lines
  void* context = nullptr;
  uint32_t timeout = 0;  // seconds for a blocking read; 0 waits without limit
  uint32_t encoding = Encoding::none;
  // Owned receive state of the framing: Encoding::ZeroTerminated::Encoder for zero_terminated,
  // Encoding::Chunked::Encoder for chunked. Read only when encoding is not none.
  void* encoder = nullptr;
  // Set by the loop when the peer ended its stream while bytes were queued for it: the
  // connection is not read any more but still takes new bytes, and is closed once drained.
  bool input_ended = false;
};

// An outgoing connection. A Client pointer is usable as a Connection pointer.
struct Client : Connection {
  CloseCallback on_close;
};

// A listening stream socket and the connections it accepted.
struct Listener {
  Listener() = default;
  // Never closes fd and never frees the connections: only destroy_listener does.
  ~Listener() = default;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int32_t fd = 0;
  AcceptCallback on_accept;
  CloseCallback on_close;  // for each of its connections that the layer closes
  std::list<Connection*> connections;  // owned, in order of acceptance
  std::string name;  // also the prefix of its connections' names
  void* context = nullptr;
  // The loop's own: set while accepting fails for want of descriptors or memory; the listener
  // is not watched until accept_resume.
  bool accept_failing = false;
  std::chrono::steady_clock::time_point accept_resume;
};

// A Unix-domain datagram socket bound to a path.
struct EndPoint {
  EndPoint() = default;
  ~EndPoint() = default;  // never closes fd
  EndPoint(const EndPoint&) = delete;
  EndPoint& operator=(const EndPoint&) = delete;

  void* context = nullptr;
  std::string name;  // the endpoint's own socket path
  int32_t fd = 0;
  ReceiveCallback on_receive;
  bool raw = false;  // datagrams carry no "QERN" prefix
  bool closing = false;  // the next pass closes and frees the endpoint
};

namespace Encoding {
namespace ZeroTerminated {
// Receive state of the zero-terminated framing.
struct Encoder {
  Encoder() : collected(0) {}
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void (*callback)(Buffer* message, void* context, Connection*) = nullptr;
  Buffer collected;  // the start of a message not yet ended by a 0 byte
  bool failed = false;  // the stream is out of step: further input is dropped
};
}  // namespace ZeroTerminated

namespace Chunked {
// One chunk of a chunked message: a payload of exactly size bytes.
struct Chunk {
  // data is null when size is 0 or the payload could not be allocated.
  explicit Chunk(uint32_t size);
  ~Chunk();
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  uint8_t* data = nullptr;  // owned
  uint8_t* cursor = nullptr;  // write position within data
  uint32_t size;
  Chunk* next = nullptr;
};

// Receive state of the chunked framing. Owns the ready FIFO and, while want_header is false,
// current.
struct Encoder {
  Encoder() = default;
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void (*callback)(void* context, Message::Inbound*) = nullptr;
  Chunk* ready = nullptr;  // complete chunks not yet read, in arrival order
  bool streaming = false;  // an inbound message is being handed to callback
  bool want_header = true;
  uint8_t header[SOCKET_FRAME_HEADER_LENGTH] = {};
  uint32_t header_count = 0;
  Chunk* current = nullptr;  // the chunk being filled; meaningful only while !want_header
  bool failed = false;  // the stream is out of step: further input is dropped
  bool taken = false;  // the running delivery took a chunk from ready
};
}  // namespace Chunked
}  // namespace Encoding

namespace Message {
// The message a chunked delivery hands to its callback; lent for the call only.
struct Inbound {
  // The next chunk of the message, by the connection's framing:
  // - chunked: when room is below the size of the next chunk, returns that size and leaves the
  //   chunk queued (ask with a null destination and room 0 to learn it); otherwise copies the
  //   chunk to destination and returns its size. 0 is the end mark: the message has been read.
  //   Blocks in recv_blocked until the chunk is there. Outside a delivery it writes "Receive
  //   chunk called, but we are not a stream!\n" on standard error and returns 0;
  // - none or zero-terminated: a plain recv_blocked of up to room bytes;
  // - any other: throws Error kind 11 (unknown_encoding).
  // Throws the Errors of recv_blocked; a connection whose stream is out of step (see
  // Encoding::receive_limit) throws Error kind 10 "Connection lost when reading a message".
  // REQUIRES: destination has room bytes.
  uint32_t recv_chunk(void* destination, uint32_t room);

  Connection* connection = nullptr;
};
// A message being sent; lives from its creation to its finalization.
struct Outbound {
  // Queues one block on the connection, by its framing: none and zero-terminated, the bytes as
  // they are (a zero-terminated message must hold no 0 byte); chunked, a chunk of the bytes
  // (nothing for 0 bytes: an empty chunk would end the message); any other, nothing. Nothing
  // either on a closing connection.
  // REQUIRES: length <= UINT32_MAX - SOCKET_FRAME_HEADER_LENGTH.
  void send_chunk(const void* bytes, uint32_t length);

  Connection* connection = nullptr;
};

// Made and freed with a delivery by the chunked collector.
Inbound* create_inbound(Connection* connection);
void finalize_inbound(Inbound* inbound);
// The caller owns the result until finalize_outbound, which queues the framing's end mark (a 0
// byte, or an empty chunk; nothing without framing) and frees it.
// REQUIRES: connection stays live until then.
Outbound* create_outbound(Connection* connection);
void finalize_outbound(Outbound* outbound);
}  // namespace Message

// Framings. A framing is installed once per connection, before bytes arrive on it, usually in
// on_accept or right after create_client: it makes its collector the connection's receiver.
// The collectors have the form of a raw receiver; their context argument is not used (callbacks
// get the connection's context).
//
// A peer that sends a chunk or a zero-terminated message beyond Encoding::receive_limit has
// broken the protocol: a line goes to standard error, the connection is marked closing and its
// further input is dropped.
namespace Encoding {
namespace ZeroTerminated {
// Called with each complete message, without its 0 byte. The buffer is lent for the call only
// and emptied right after it.
using MessageCallback = void (*)(Buffer* message, void* context, Connection*);
// REQUIRES: connection has no framing yet; callback is not null.
void create_encoding(Connection* connection, MessageCallback callback);
// Appends the bytes; every 0 byte completes a message, delivered in order within the call. An
// exception from the callback leaves here with the collector emptied; when bytes of the batch
// were still unread, they are lost, so the connection is marked closing.
void collect(const uint8_t* data, uint32_t length, void* context, Connection* connection);
}  // namespace ZeroTerminated

namespace Chunked {
// Called once a message's first chunk is complete; pulls the message with recv_chunk. The
// inbound message is lent for the call only. Chunks left unread, the end mark included, start
// the next delivery at once; a delivery that takes no chunk at all ends the deliveries of this
// batch (the chunks wait for the next one).
using MessageCallback = void (*)(void* context, Message::Inbound* message);
// REQUIRES: connection has no framing yet; callback is not null.
void create_encoding(Connection* connection, MessageCallback callback);
// Queues complete chunks; outside a delivery, then delivers. An exception from the callback
// ends the delivery, marks the connection closing and leaves here.
void collect(const uint8_t* data, uint32_t length, void* context, Connection* connection);
}  // namespace Chunked
}  // namespace Encoding

// Reads at least 1 and at most room bytes from the connection's socket, waiting for them with
// select up to the connection's timeout (0: without limit; while it waits, the loop serves no
// other object). Room 0 returns 0 at once. Throws Error kind 10 (io_failure): "Connection lost
// when reading a message" when the peer closed (the connection is marked closing), "Timeout
// expired while waiting for blocking socket read", or the system's text of a failed receive
// (after inspect_error's report) or select.
// REQUIRES: destination has room bytes.
uint32_t recv_blocked(Connection* connection, void* destination, uint32_t room);

// Three ordered lists of borrowed pointers. Destroying a state_t frees the lists only.
struct state_t {
  std::list<Listener*> listeners;
  std::list<Client*> clients;
  std::list<EndPoint*> endpoints;
};

// Objects created since the last pass; adopted into running_state at the start of the next.
extern state_t pending_state;
// Objects the loop serves.
extern state_t running_state;

// Set by msg_init from KORVEX_SOCKIO and never cleared: "DEBUG" sets info, "TRACE" both.
extern bool genv_debug_info;
extern bool genv_debug_verbose;

// Starts the layer: reads KORVEX_SOCKIO and ignores SIGPIPE for the rest of the process.
void msg_init();
// Ends the layer. Connections that the loop closed (their queues sent) but whose peers have not
// ended their streams yet are finished first, as later passes would: their input is read and
// dropped until each peer ends its stream, or at the latest until 2 seconds after the pass
// that closed the connection, and then the descriptor is closed, so that what was sent reaches
// the peer whole and ends in order. At that deadline what waits on the descriptor is read, and
// at most a receive buffer's worth more, before it is closed; a peer still sending then is cut
// off with a reset. So the call returns at the latest 2 seconds after the pass that closed the
// last of them, plus the time those last reads take, serving nothing else meanwhile. The reads
// are bounded in bytes, not in time, and add up with the number of peers still sending at
// their deadlines (about a tenth of a second for 200 on loopback). Signals do not end the wait.
// Registered objects stay as they are, bytes still queued on them included (flush first to send
// those): their descriptors stay open until the process ends.
//
// The descriptor of a connection closed so is the layer's until it is finished. Closing it
// behind the layer's back (with a number kept from the connection) is a caller error: the layer
// forgets a number once select finds it closed, but a number opened again before that, by any
// file, socket or pipe, it cannot tell from its own: it would read from it and close it.
void msg_shutdown();

// Closes a descriptor; returns the system's result.
int sock_close(int32_t fd);

namespace Raw {
// REQUIRES: connection is live. Replaces any earlier receiver.
void register_raw_receiver(Connection* connection, RawReceiver receiver);
// Queues a copy of the bytes as one block. Nothing when length is 0 or the connection is
// closing. When memory runs out, Buffer's failure is thrown and the queue is unchanged.
void send_raw_block(Connection* connection, const uint8_t* data, uint32_t length);
}  // namespace Raw

// The connection is no longer read and takes no new bytes; the loop closes it once its queue
// is empty.
void mark_close(Connection* connection);
void* get_context_object(Connection* connection);
void set_timeout(Connection* connection, uint32_t seconds);
// Runs inherit with the connection's descriptor while close-on-exec is cleared on it, then
// restores the descriptor's flags.
void connection_inherit(Connection* connection, const std::function<void(int32_t fd)>& inherit);
// The peer's numeric IPv4 or IPv6 address, "" for any other peer. Lent from one static buffer:
// valid until the next call.
const char* get_peer_name(Connection* connection);

// Listeners and clients. A creation returns an opened object already appended to
// pending_state, or null after writing its failure line (and closing what it opened). The
// layer owns the result. Hosts must be numeric IPv4 addresses; services are port numbers or
// service names. Unix-domain paths must be shorter than SOCKET_UNIX_PATH_LIMIT (104) bytes.
// Every descriptor is non-blocking and close-on-exec, and below 1024 (larger ones are refused).
// REQUIRES: service is not null. A null name names the listener "<no-name>".
Listener* create_listener(const char* host, const char* service, const char* name, void* context,
                          AcceptCallback on_accept, CloseCallback on_close);
Listener* create_listener(const char* path, void* context, AcceptCallback on_accept,
                          CloseCallback on_close);
// REQUIRES: address holds a socket address record of length bytes, its family included.
Listener* create_listener(const struct sockaddr* address, uint64_t length, void* context,
                          AcceptCallback on_accept, CloseCallback on_close);
// Closes the listener and each of its connections (calling on_close for each, queued bytes
// dropped) and frees them all. A listener in neither registry is left alone.
// REQUIRES: listener is live, and the call is not made from inside a pass (from a callback).
// A second call with the same pointer is a caller error: once a later listener has been given
// the freed address, the second call destroys that listener.
void destroy_listener(Listener* listener);

// The connect blocks until the connection stands or fails; a failed connect writes its line
// only under KORVEX_SOCKIO.
// REQUIRES: host and service are not null.
Client* create_client(const char* host, const char* service, void* context, CloseCallback on_close);
Client* create_client(const char* path, void* context, CloseCallback on_close);
// REQUIRES: address holds a socket address record of length bytes, its family included.
Client* create_client(const struct sockaddr* address, uint64_t length, void* context,
                      CloseCallback on_close);

// Unix-domain datagram endpoints. A prefixed endpoint sends and accepts only datagrams that
// begin with "QERN"; a raw one sends and delivers payloads as they are. Payloads are 0 to
// 65531 bytes, so that a prefixed datagram stays within SOCKET_MSG_MAX_LENGTH. Creation returns
// an endpoint bound to path and appended to pending_state, or null after writing its failure
// line.
EndPoint* endpoint_create(const char* path, void* context, ReceiveCallback on_receive, bool raw);
EndPoint* endpoint_create(const char* path, void* context, ReceiveCallback on_receive);
// No datagram is delivered after this call; the next pass closes and frees the endpoint. Safe
// from inside the endpoint's own on_receive. The path's file stays.
void endpoint_destroy(EndPoint* endpoint);
// Sends one datagram to the endpoint bound at destination without waiting. True when the whole
// datagram went out.
bool endpoint_sendto(EndPoint* endpoint, const char* destination, const uint8_t* payload,
                     uint16_t length, bool raw);
bool endpoint_sendto(EndPoint* endpoint, const char* destination, const uint8_t* payload,
                     uint16_t length);

// One pass of the loop: adopt pending objects, close what is finished, wait with select up to
// milliseconds, then read, write one block, accept one connection per listener and receive one
// datagram per endpoint, calling the callbacks. Exceptions from callbacks leave the pass.
// REQUIRES: not called from inside a pass.
void poll(uint32_t milliseconds);
// Runs passes until every connection that has bytes queued now has sent them or was closed.
// REQUIRES: not called from inside a pass.
void flush();

}  // namespace SocketASync
