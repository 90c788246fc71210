// Internals of the asynchronous socket layer, shared by its units and the framing built on it.
// Not part of the public interface (tests see the layer through socketio_diagnostics.h).
#pragma once

#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "toolbox/check.h"
#include "toolbox/imp/socket_common.h"
#include "toolbox/owned_fd.h"
#include "toolbox/socketio.h"
#include "toolbox/socketio_diagnostics.h"

namespace SocketASync {

// select's sets cover descriptors 0 to FD_SETSIZE - 1; nothing at or above it may be entered.
constexpr int kSelectLimit = FD_SETSIZE;
// Room of one read of a connection, and the size of the loop's shared receive buffer.
constexpr uint32_t kReadRoom = 4096;

// The loop's receive buffer; a receiver's view of it is valid during the call only.
extern uint8_t buffer[kReadRoom];
// What recv_chunk reads while it waits for a chunk; shared by all connections.
extern uint8_t seed_buffer[kReadRoom];

// Reads KORVEX_SOCKIO and sets the debug flags (run by msg_init).
void genv_debug_set();

// Enters fd in set and raises *highest to it.
// REQUIRES: 0 <= fd < kSelectLimit.
void poll_fd_set(int fd, fd_set* set, int* highest);
// Waits with select until a descriptor of watched is readable, for at most until deadline (null:
// no limit), retried after a signal with the time left. *ready receives the readable ones.
// Returns select's result.
int select_readable(const fd_set& watched, int highest, fd_set* ready,
                    const std::chrono::steady_clock::time_point* deadline);
// Enters one connection in the sets; false when it is to be closed now.
bool poll_build(Connection* connection, fd_set* read_set, fd_set* write_set, int* highest);
// Serves one connection after select; false when it is to be closed.
bool poll_read_write(Connection* connection, fd_set* read_set, fd_set* write_set);
// Receives one datagram when the endpoint is readable; false when the receive failed or the
// datagram was dropped.
bool poll_endpoint(EndPoint* endpoint, fd_set* readable);

namespace detail {

using toolbox_imp::connect_blocking;

// Sets close-on-exec, then non-blocking mode.
void set_cloexec_nonblock(int fd);
// Sends small blocks at once on a TCP connection; does nothing on other sockets.
void set_no_delay(int fd);

// True, after writing the refusal line naming what, when fd cannot enter the select sets.
bool refuse_unselectable(int fd, const char* what);

// Fills a cleared local-address record for path and its length (path length plus the bytes in
// front of the path).
// REQUIRES: strlen(path) < SOCKET_UNIX_PATH_LIMIT.
void unix_address(const char* path, struct sockaddr_un* address, socklen_t* length);

// True when path fits a local-address record; otherwise false, after writing too_long_format,
// a printf format given the path's length as a long.
bool unix_path_fits(const char* path, const char* too_long_format);

// bind for a local-address record made by unix_address: -1 with errno EINVAL for the empty
// path, which Linux would bind as an abstract name of its own choosing. (connect and sendto
// refuse the empty path by themselves.)
int bind_path(int fd, const struct sockaddr_un& address, socklen_t length);

// Opens a Unix-domain socket of type for path and fills the path's address record. -1, after
// writing the failure's line, when the path does not fit (see unix_path_fits), the socket cannot
// be made or its descriptor cannot enter the select sets. The caller owns the descriptor.
int open_unix_socket(const char* path, int type, const char* too_long_format,
                     struct sockaddr_un* address, socklen_t* length);

// Removes what is at path only when it is a socket file that no one serves any more (type is
// the socket type a live server there would have). 0 when the path is free afterwards;
// otherwise an error number: EEXIST for something that is not a socket, EADDRINUSE for a
// socket in use, or the removal's own failure.
int remove_stale_socket(const char* path, int type);

// Closes a connection's descriptor without a reset: the write side is shut down first and
// input is discarded until the peer ends the stream or a short deadline passes. What cannot
// be finished now lingers and is finished by later passes.
void close_gently(int fd);
// Enters lingering descriptors in the read set and shortens *wait (milliseconds) so that the
// pass ends by the nearest deadline; closes those past their deadline.
void linger_build(fd_set* read_set, int* highest, uint32_t* wait);
// Discards input of readable lingering descriptors; closes those whose stream ended.
void linger_dispatch(fd_set* read_set);
// Forgets the lingering descriptors whose numbers are no longer open, without closing them: a
// caller closed them behind the layer's back. For a select that failed with EBADF.
void linger_forget_closed();
// Finishes every lingering descriptor as the passes would, serving nothing else: waits with
// select for their input and discards it, and closes each once its peer ended the stream, or
// at its deadline after reading what waits (a peer still sending then is reset). Returns when
// none is left: by the last deadline, plus the reads at the deadlines. Should select fail for
// another reason than a number closed behind its back, it closes them all at once that way.
void linger_finish_all();

// True while a pass of poll runs (callbacks run inside it).
extern bool pass_running;

// Tells running flushes that the loop closed connection (its pointer may be reused at once).
void forget_closed(Connection* connection);

}  // namespace detail
}  // namespace SocketASync
