// A diagnostic and test view of the asynchronous socket layer (socketio.h): what it still holds
// beyond its two registries, the loop's state dump and failure report, and the time-out a pass
// hands to select. For tests, load runs and debugging; programs need socketio.h alone.
//
// Ownership: nothing here takes, keeps or frees anything; a connection passed in is borrowed
// for the call only and may be one the layer never saw (a test's own).
// Threading: as the layer: the thread that runs poll.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

#include "toolbox/socketio.h"

namespace SocketASync {

// Descriptors of closed connections whose gentle close has not finished yet; msg_shutdown ends
// them all. 0 once the layer holds no descriptor beyond those of registered objects.
size_t lingering_count();

// Classifies the failure error_number of a read or write (operation names it in the line) on
// connection; true when it ends the connection. EAGAIN and EWOULDBLOCK are not failures;
// EPIPE, ECONNRESET, ETIMEDOUT and EHOSTUNREACH write their line on standard output under
// KORVEX_SOCKIO only; any other writes "Socket error[...]" and the state dump on standard error.
bool inspect_error(const char* operation, Connection* connection, int error_number);
// Writes the connection's state (bytes to send, receiver, closing, end of input when the peer
// ended its side, framing) to standard error.
void dump_connection(Connection* connection);

// The select time-out of a pass of the given milliseconds.
struct timeval poll_timeout(uint32_t milliseconds);

}  // namespace SocketASync
