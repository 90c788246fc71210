// The connection engine: one TCP connection to the application server, its level-1 exchange
// (one request, one reply) and, after an upgrade, its level-2 loop over stack management
// objects and commands.
//
// Failures that the connection cannot outlive (no connection, a message that cannot be sent,
// object bytes that cannot be received) print one line on standard error and exit the process
// with status 1. Every other failure is thrown as Error and ends only the connection.
#pragma once

#include <cstdint>
#include <functional>

#include "image/vantor_protocol_request/imp___managed.h"
#include "korrin/options.h"
#include "quorvel/stack_management_protocol_command/imp___managed.h"
#include "quorvel/stack_management_protocol_object/imp___managed.h"
#include "toolbox/outstream_imp.h"
#include "toolbox/socket.h"

namespace korrin {

// Values of cache_t::stack_state and cache_t::awaited_state. They are not the wire order of the
// stack states.
enum : uint32_t {
  stack_state_unknown = 0,
  stack_state_idle = 1,
  stack_state_running = 2,
  stack_state_stopping = 3,
  stack_state_shutdown = 4,
};

// Room of cache_t::name, terminator included; a longer announced name is cut between two shown
// characters (shown_text.h).
constexpr uint32_t kStackNameRoom = 1024;
// Time-out of each wait for incoming messages on an upgraded connection.
constexpr uint32_t kPollMilliseconds = 250;
// Bytes moved per receive of raw object data.
constexpr uint32_t kObjectChunkSize = 1024;

// The state of one connection, owned by client__connection and lent to every callback for the
// length of the connection.
struct cache_t {
  char name[kStackNameRoom];  // the stack's name as last announced; empty until then
  uint32_t stack_state;       // stack_state_*; 0 until the first stack status
  const options_t* options;   // the run's options, lent
  uint32_t awaited_state;     // 0, or the stack_state the loop waits for before the next turn
  bool running;               // the level-2 loop ends when this is cleared
  bool prompt;                // the level-2 callback gets a turn while this is set
  bool shutdown_is_error;     // a shutdown status ends the connection with an error
  uint32_t poll_ms;           // time-out of each wait for messages
};

namespace object_msg = Quorvel::Nstack_management_protocol_object;
namespace command_msg = Quorvel::Nstack_management_protocol_command;
namespace request_msg = Image::Nvantor_protocol_request;

// Builds and sends the request, and any raw bytes after it. May clear running and prompt when
// the action has no level 2.
using level1_f = std::function<void(socket_t*, cache_t*)>;
// One turn of the shell or of a flow step on an upgraded connection.
using level2_f = std::function<void(socket_t*, cache_t*)>;
// Receives the message of the Error that ended a connection; lent for the call.
using error_f = std::function<void(const char* message)>;
// Receives one object announcement; must take exactly its size in raw bytes off the socket.
// The object's guard is raised, from before its notice; the callback lowers it where the
// object is kept out of its file on purpose, and closes the file through it.
using object_f = std::function<void(object_msg::Read::Cobject, ObjectWriteGuard*)>;
// Called for the end-of-objects message.
using end_f = std::function<void()>;

using request_fill_f = std::function<void(request_msg::Write::Cvantor_protocol_request)>;
using command_fill_f = std::function<void(command_msg::Write::Cstack_management_protocol_command)>;

// Runs one connection to address: level1, then the reply; after an upgrade the objects until the
// stack's status is known, then turns of level2 until running is cleared. An Error in any of
// these goes to on_error, or without one is printed as "Session terminated by error, ..." and
// sets gv_status to 1. The socket is closed before the function returns.
// REQUIRES: options and address outlive the call; level1 is not empty; level2 is not empty
// unless level1 clears running.
void client__connection(const options_t* options, const socket_address_t* address,
                        level1_f level1, level2_f level2, error_f on_error);

// Fills a fresh request (or command) through fill and sends it as one framed message. An Error
// from fill leaves before anything is sent; a failed send exits the process with status 1.
void gen_request(socket_t* socket, const request_fill_f& fill);
void gen_command(socket_t* socket, const command_fill_f& fill);

// Receives and handles the reply: a success prints its stack names and gives false, an upgrade
// gives true, a failure throws Error kind 10 with the server's reason. Receive and decode
// failures are thrown as Error.
bool on_lvl1_message(socket_t* socket);

// Receives and handles one stack management object: information goes through the display rules
// (which may update cache and throw Error "stack shutdown"), an object announcement is shown,
// standard output flushed, and its bytes go to on_object or, when that is empty, are read and
// dropped; end-of-objects calls on_end. Either callback may be empty. An object for on_object
// is under an ObjectWriteGuard from before its notice (which may wait on a full standard
// output) until on_object returns.
void on_lvl2_message(socket_t* socket, cache_t* cache, const object_f& on_object,
                     const end_f& on_end);

// Moves exactly size raw bytes from the socket to out, at most kObjectChunkSize per receive.
// A failed receive or a closed connection exits the process with status 1.
void object_download(socket_t* socket, uint64_t size, Outstream out);
// The same, dropping the bytes: nothing is kept, whatever size the server announced.
void object_discard(socket_t* socket, uint64_t size);

// The requests that more than one action sends: select a stack, rename one.
void send_select(socket_t* socket, const char* stack_name);
void send_rename(socket_t* socket, const char* old_name, const char* new_name);

// Ends the connection once the reply (and what arrives right after it) is handled: the level-1
// callback of an action without level 2.
inline void end_after_reply(cache_t* cache) {
  cache->running = false;
  cache->prompt = false;
}

// The upload exchange: reads the image file whole, sends the request "upload" with stack_name
// and the image's size, then the image bytes raw. An unreadable or empty image, and one that does
// not fit in memory, throw Error before anything is sent; a failed send of the bytes throws
// Error kind 10.
void send_upload(socket_t* socket, const char* stack_name, const char* image_path);

}  // namespace korrin
