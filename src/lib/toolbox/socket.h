/* The toolbox's socket API: plain functions over caller-owned records.
 *
 * Addresses, stream and datagram sockets, framed messages with an optional passed descriptor,
 * raw transfers, poll sets, and the chunked and zero-terminated streams over a stream socket.
 *
 * A function that can fail returns 0 on success and -1 on failure (or null) and leaves a failure
 * text: in the socket's `error`, or, for the functions that have no socket record yet (address
 * building, socket_open, socket_load), in one process-wide slot read with socket_strerror(NULL).
 * Failure texts are the system's message for an error number or the resolver's for its code;
 * they are constant and never freed.
 *
 * Every send passes MSG_NOSIGNAL, so a peer that has gone away is a failure text, never SIGPIPE.
 * Sockets opened or adopted here are blocking and close-on-exec.
 *
 * For one thread: the receive buffer, the peer-name text and the process-wide failure text are
 * shared by all sockets without locks. */
#pragma once

#include <poll.h>
#include <stdint.h>

#include "toolbox/socket_wire.h" /* the frame header, the largest message, the path limit */
#include "toolbox/stream_t.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for the system's address record inside socket_address_t. */
#define SOCKET_ADDRESS_ROOM 1024u

typedef struct socket_t {
  int32_t domain;     /* address family: AF_INET, AF_INET6, AF_UNIX */
  int32_t type;       /* SOCK_STREAM (1) or SOCK_DGRAM (2), as the system reports it */
  const char* error;  /* text of the last failed operation; null until one fails */
  int32_t fd;         /* -1 when closed */
  uint64_t poll_index; /* slot in a sockpoll_t; UINT64_MAX when none */
  istream_t* reader;  /* attached chunked reader, not owned; null when none */
  ostream_t* writer;  /* attached chunked or zero-terminated writer, not owned; null when none */
} socket_t;

typedef struct socket_address_t {
  uint64_t length;                      /* bytes of address in use */
  uint8_t address[SOCKET_ADDRESS_ROOM]; /* the system's sockaddr record; its family field rules */
} socket_address_t;

typedef struct socket_msg_t {
  const uint8_t* data;
  uint64_t length;
} socket_msg_t;

/* entries is malloc'd and grows with realloc; an entry whose fd is -1 is free. */
typedef struct sockpoll_t {
  struct pollfd* entries;
  uint64_t count;
} sockpoll_t;

/* ---- Addresses ---------------------------------------------------------------------------- */

/* Local address for path. Fails with ENAMETOOLONG for a path of SOCKET_UNIX_PATH_LIMIT bytes or
 * more and with EINVAL for the empty path (which the system would take as an abstract name).
 * REQUIRES: path and out are not null. */
int socket_address_unix(const char* path, socket_address_t* out);

/* Numeric TCP or UDP address. host must be a numeric IPv4 or IPv6 address; service must be a
 * decimal port of 0 to 65535 made of digits only. Any other input fails with the resolver's
 * text (for a bad port: the text of EAI_SERVICE).
 * REQUIRES: host, service and out are not null. */
int socket_address_tcp(const char* host, const char* service, socket_address_t* out);
int socket_address_udp(const char* host, const char* service, socket_address_t* out);

/* The failure text of socket, or with null the process-wide one. Null when nothing has failed
 * yet. The text is constant. */
const char* socket_strerror(const socket_t* socket);

/* ---- Producing and ending sockets ---------------------------------------------------------- */
/* A producer fills domain, type and fd, sets poll_index to UINT64_MAX and reader and writer to
 * null, and leaves error alone. On failure out is left unchanged. */

/* backlog 0: a client that connects to address (blocking until it stands or fails).
 * backlog above 0: a server bound to address, listening when stream is set. Before binding a
 * local path, a socket file that nobody listens on any more is removed; other files are kept.
 * A datagram socket with backlog 0 fails with EINVAL. Failure texts go to the process-wide slot.
 * REQUIRES: address and out are not null; backlog >= 0. */
int socket_open(const socket_address_t* address, int32_t backlog, int stream, socket_t* out);

/* Adopts descriptor, which must be a socket (ENOTSOCK otherwise); switches it to blocking mode
 * and close-on-exec. out owns the descriptor from then on. Failure texts go to the process-wide
 * slot. REQUIRES: out is not null. */
int socket_load(int descriptor, socket_t* out);

/* A second, close-on-exec descriptor for socket's in out. When the system refuses, out is
 * closed (fd -1). REQUIRES: socket and out are not null. */
void socket_dup(const socket_t* socket, socket_t* out);

/* Closes an open descriptor and sets fd to -1; does nothing for a closed socket. The poll slot
 * and attached streams are left alone: detach and end them first.
 * REQUIRES: socket is not null. */
void socket_close(socket_t* socket);

/* Accepts one connection on listener into out (close-on-exec, blocking). With close_listener
 * set, the listener is closed afterwards. Failure texts go to the listener.
 * REQUIRES: listener and out are not null. */
int socket_accept(socket_t* listener, int close_listener, socket_t* out);

/* 1 when socket is open, else 0. REQUIRES: socket is not null. */
int socket_is_alive(const socket_t* socket);

/* inherit non-zero: the descriptor survives exec; 0: it is closed on exec.
 * REQUIRES: socket is not null. */
int socket_inherit(socket_t* socket, int inherit);

/* "address:port" of an IPv4 or IPv6 peer, or null (EINVAL for a closed socket, a failed query
 * or another family). Valid until the next call. REQUIRES: socket is not null. */
const char* socket_peername(socket_t* socket);

/* ---- Framed messages ------------------------------------------------------------------------ */
/* On a stream socket a frame is a 4-byte big-endian length of 1 to SOCKET_MSG_MAX_LENGTH and
 * then the payload; on a datagram socket the datagram is the payload alone. A frame may carry
 * one descriptor of the sender (SCM_RIGHTS). */

/* Sends message as one frame, and with socket_msg_send_dup the descriptor of passed (when not
 * null). A stream frame that the system takes only in part is sent on until complete.
 * Fails with EINVAL for a closed socket or an empty message, EMSGSIZE above
 * SOCKET_MSG_MAX_LENGTH, and on a datagram socket EDESTADDRREQ without destination and
 * EPFNOSUPPORT for a destination of another family. A stream socket ignores destination.
 * REQUIRES: socket and message are not null; message->data is not null when length > 0. */
int socket_msg_send(socket_t* socket, const socket_address_t* destination,
                    const socket_msg_t* message);
int socket_msg_send_dup(socket_t* socket, const socket_address_t* destination,
                        const socket_msg_t* message, const socket_t* passed);

/* Receives one frame into message. message->data points into one process-wide buffer and is
 * valid until the next framed receive on any socket.
 * Stream socket: when the peer closed before a frame, the socket is closed and the call
 * succeeds with data null and length 0. A frame announcing 0 bytes fails with EPROTO, one
 * announcing more than SOCKET_MSG_MAX_LENGTH with EMSGSIZE (the stream is out of step after
 * either); the peer closing inside a frame fails with EIO.
 * Datagram socket: the datagram, cut at SOCKET_MSG_MAX_LENGTH bytes; with sender not null, the
 * sender's address is stored there.
 * With socket_msg_recv_dup and passed not null: a descriptor that came with the frame becomes a
 * socket in passed (close-on-exec, blocking mode as it came) and *descriptor_result is 0; without
 * one *descriptor_result is -1. Only one descriptor per frame is accepted; any other is closed.
 * Without passed, descriptors that arrive are closed.
 * REQUIRES: socket and message are not null; descriptor_result is not null when passed is set. */
int socket_msg_recv(socket_t* socket, socket_address_t* sender, socket_msg_t* message);
int socket_msg_recv_dup(socket_t* socket, socket_address_t* sender, socket_msg_t* message,
                        int* descriptor_result, socket_t* passed);

/* ---- Raw transfers ---------------------------------------------------------------------------- */
/* One system call each. *length holds the room or the bytes to send on entry and the count the
 * call moved on return (0 after a failure). A receive asked for 0 bytes returns 0 at once. When a
 * stream receive finds the peer closed, the socket is closed and the call succeeds with 0.
 * REQUIRES: socket and length are not null; buffer is not null when *length > 0. */
int socket_raw_recv(socket_t* socket, void* buffer, uint64_t* length);
/* With sender not null the sender's address is stored there. */
int socket_raw_recvfrom(socket_t* socket, socket_address_t* sender, void* buffer,
                        uint64_t* length);
int socket_raw_send(socket_t* socket, const void* buffer, uint64_t* length);
/* Sends to destination, or like socket_raw_send when destination is null. */
int socket_raw_sendto(socket_t* socket, const socket_address_t* destination, const void* buffer,
                      uint64_t* length);

/* ---- Poll sets -------------------------------------------------------------------------------- */

/* An empty set, malloc'd. The API never frees it; a caller that is done with it and every
 * socket in it may free entries and then the record. Null when memory is exhausted. */
sockpoll_t* sockpoll_create(void);

/* Watches socket for input: the entry that already holds its descriptor, wherever it lies,
 * else the first free entry, else a new one; stores the entry in poll_index.
 * When memory is exhausted the socket stays unattached.
 * REQUIRES: set and socket are not null; socket is open. */
void sockpoll_attach(sockpoll_t* set, socket_t* socket);

/* Frees socket's entry and sets its poll_index to UINT64_MAX; also for a socket that a receive
 * has closed meanwhile. REQUIRES: set and socket are not null. */
void sockpoll_detach(sockpoll_t* set, socket_t* socket);

/* Waits up to milliseconds (-1: without limit) and returns the number of ready entries; a
 * failed or interrupted wait counts as 0. REQUIRES: set is not null. */
int sockpoll_wait(sockpoll_t* set, int milliseconds);

/* After the last wait: 1 when socket's entry had input or an error, 0 when not, -1 when the
 * socket is not attached. REQUIRES: set and socket are not null. */
int sockpoll_can_read(const sockpoll_t* set, const socket_t* socket);

/* ---- Socket streams --------------------------------------------------------------------------- */
/* A socket stream is malloc'd, attached to the socket's reader or writer field and points back
 * to the socket without owning it: the socket record must outlive the stream. Its owner ends it
 * with finalize and then free. Failures leave their text in the socket's error.
 *
 * Chunked encoding: chunks of a 4-byte big-endian length and that many bytes, ended by a chunk
 * of length 0. Zero-terminated encoding: the bytes, then one 0 byte. */

/* A reader of one chunked stream. Reads the first chunk header before it returns, so it blocks
 * until the stream begins. Null when socket already has a reader (no text) or the header cannot
 * be read. read_len returns fewer bytes than asked at the end mark or on a failure; the bytes it
 * returns are always stream bytes in order, never what a chunk header announced but did not
 * deliver. REQUIRES: socket is not null. */
istream_t* socket_istream_chunked(socket_t* socket);

/* Writers. Output is collected in a 4096-byte buffer and sent in full buffers; finalize sends
 * what waits, then the end mark. Null when socket already has a writer (no text) or memory is
 * exhausted. What a write counted stays queued until it goes out, in order, at a later write or
 * at finalize. A finalize whose send fails drops what is still queued and sends no end mark, so
 * the peer never takes a cut stream for a complete one.
 *
 * The chunked writer makes one chunk per write (a write of 2^32 bytes or more becomes several)
 * and keeps the framing whatever the caller does after a failed send (EAGAIN on a non-blocking
 * socket, say):
 * - A write of which no byte went out takes nothing and returns 0. It may be repeated whole, or
 *   another write may take its place.
 * - Once a byte of its chunk is on the wire, the write takes the whole chunk and returns its
 *   length although the send failed (the text stays in the socket's error). The rest of the
 *   chunk, copied when the buffer cannot hold it, goes out first at the next write or at
 *   finalize; a next write that meets the full socket again returns 0 as above.
 * - A write of several chunks counts the whole chunks it took.
 * - When memory for that copy cannot be had, the write returns 0 with ENOMEM and the writer sends
 *   nothing more, not even at finalize.
 * The zero-terminated writer refuses data holding a 0 byte (EINVAL, nothing taken). On a failed
 * send it returns the count of this write's bytes that were sent, always less than asked, and
 * drops the others: after EAGAIN the caller resumes the stream from the count.
 * REQUIRES: socket is not null. */
ostream_t* socket_ostream_chunked(socket_t* socket);
ostream_t* socket_ostream_zeroterm(socket_t* socket);

/* Copies one whole chunked stream, end mark included, from source to destination, without
 * touching their reader or writer. A read failure leaves its text in source, a send failure in
 * destination. REQUIRES: source and destination are not null. */
int socket_stream_attach_chunked(socket_t* source, socket_t* destination);

#ifdef __cplusplus
}
#endif
