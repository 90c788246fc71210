#include "korrin/client.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/vantor_protocol_reply/imp___managed.h"
#include "image/vantor_protocol_reply/imp___parse_bin.h"
#include "image/vantor_protocol_request/imp___serialize_bin.h"
#include "korrin/display.h"
#include "quorvel/stack_management_protocol_command/imp___serialize_bin.h"
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"
#include "toolbox/basic_types.h"
#include "toolbox/buffer.h"
#include "toolbox/instream_imp.h"
#include "toolbox/runtime.h"

namespace korrin {

namespace {

namespace reply_msg = Image::Nvantor_protocol_reply;

// Created by the first connection and kept for the rest of the process; each connection
// attaches its socket on open and detaches it at the end.
sockpoll_t* sockpoll = nullptr;
// The one buffer that raw object bytes pass through.
uint8_t temp_buf[kObjectChunkSize];

// Initial room of the memory stream a message is encoded into.
constexpr uint64_t kMessageBufferSize = 1024;

// Ends the program on a failure that the connection cannot outlive.
[[noreturn]] void exit_failed(const char* line) {
  gv_status = 1;
  Runtime.error("%s", line);
  exit(1);
}

// Fills a fresh owner, encodes it and sends it as one framed message. An Error from fill leaves
// before anything is sent.
template <typename Owner, typename Fill, typename Serialize>
void send_filled(socket_t* socket, const Fill& fill, Serialize serialize) {
  Owner owner;
  fill(owner.as_writeable());
  owner.finalize();
  OutstreamMemImpl encoded(kMessageBufferSize);
  serialize(owner.as_readable(), encoded.stream());
  encoded.finalize(false);
  socket_msg_t message;
  message.data = reinterpret_cast<const uint8_t*>(encoded.buffer.get_unmanaged_array());
  message.length = encoded.buffer.length();
  if (socket_msg_send(socket, nullptr, &message) != 0) exit_failed("Failed to send message!\n");
}

// One framed message; its bytes are lent until the next framed receive.
socket_msg_t receive_message(socket_t* socket) {
  socket_msg_t message;
  if (socket_msg_recv(socket, nullptr, &message) != 0) {
    const char* reason = socket_strerror(socket);
    throw Error(Error::io_failure, reason != nullptr ? reason : "receive failed");
  }
  if (message.length == 0) throw Error(Error::io_failure, "end-of-stream");
  return message;
}

// Moves size raw bytes off the socket, handing each piece to sink (when not null).
void receive_raw(socket_t* socket, uint64_t size, Outstream* sink) {
  uint64_t remaining = size;
  while (remaining > 0) {
    uint64_t count = remaining < sizeof(temp_buf) ? remaining : sizeof(temp_buf);
    if (socket_raw_recv(socket, temp_buf, &count) != 0) exit_failed("Error: failed to receive object data!\n");
    if (count == 0) exit_failed("Error: unexpected connection close!\n");
    if (sink != nullptr) sink->write_len(temp_buf, count);
    remaining -= count;
  }
}

// SIGINT during the bytes may end the program with _exit, which drops what stdio holds: the
// notice is flushed first.
void show_object_notice(object_msg::Read::Cobject object, const cache_t* cache) {
  display_object_notice(object, cache);
  fflush(stdout);
}

void handle_object(socket_t* socket, cache_t* cache, object_msg::Read::Cobject object,
                   const object_f& on_object) {
  if (!on_object) {
    show_object_notice(object, cache);
    // Drained, not collected: a server announcing a huge size must not exhaust memory.
    object_discard(socket, object.get_size());
    return;
  }
  // An announced object that is not written has failed; the window opens where the notice is
  // printed, whether or not the options show it.
  ObjectWriteGuard guard(object.get_name());
  show_object_notice(object, cache);
  on_object(object, &guard);
}

// Handles the messages that have arrived, one after each wait that finds the socket ready,
// until a wait passes without any (or is cut short by a signal).
void handle_ready_messages(socket_t* socket, cache_t* cache) {
  while (sockpoll_wait(sockpoll, static_cast<int>(cache->poll_ms)) > 0) {
    on_lvl2_message(socket, cache, nullptr, nullptr);
  }
}

void run_session(socket_t* socket, cache_t* cache, const level1_f& level1, const level2_f& level2) {
  level1(socket, cache);
  if (!on_lvl1_message(socket)) return;
  while (cache->stack_state == stack_state_unknown) on_lvl2_message(socket, cache, nullptr, nullptr);
  while (cache->running) {
    if (cache->prompt) level2(socket, cache);
    if (cache->awaited_state == 0) {
      handle_ready_messages(socket, cache);
    } else {
      while (cache->awaited_state != cache->stack_state) on_lvl2_message(socket, cache, nullptr, nullptr);
    }
  }
}

}  // namespace

void client__connection(const options_t* options, const socket_address_t* address,
                        level1_f level1, level2_f level2, error_f on_error) {
  if (sockpoll == nullptr) {
    sockpoll = sockpoll_create();
    if (sockpoll == nullptr) exit_failed("Out of memory!\n");
  }
  socket_t socket = {};
  if (socket_open(address, 0, 1, &socket) != 0) {
    gv_status = 1;
    Runtime.error("\033[31mUnable to connect to the application server: %s\033[0m\n",
                  socket_strerror(nullptr));
    exit(1);
  }
  sockpoll_attach(sockpoll, &socket);
  cache_t cache;
  memset(&cache, 0, sizeof(cache));
  cache.options = options;
  cache.running = true;
  cache.prompt = true;
  cache.shutdown_is_error = true;
  cache.poll_ms = kPollMilliseconds;

  // The message outlives the Error so that the error callback runs with no Error alive: a
  // callback that builds messages must get its completeness checks.
  bool failed = false;
  std::string failure;
  try {
    run_session(&socket, &cache, level1, level2);
  } catch (const Error& error) {
    failed = true;
    failure = error.message;
  }
  if (failed) {
    if (on_error) {
      on_error(failure.c_str());
    } else {
      gv_status = 1;
      Runtime.error("Session terminated by error, %s\n", printable(failure.c_str()).c_str());
    }
  }
  sockpoll_detach(sockpoll, &socket);
  socket_close(&socket);
}

void gen_request(socket_t* socket, const request_fill_f& fill) {
  send_filled<request_msg::ManagedCvantor_protocol_request>(
      socket, fill, request_msg::serialize_bin__vantor_protocol_request);
}

void gen_command(socket_t* socket, const command_fill_f& fill) {
  send_filled<command_msg::ManagedCstack_management_protocol_command>(
      socket, fill, command_msg::serialize_bin__stack_management_protocol_command);
}

bool on_lvl1_message(socket_t* socket) {
  reply_msg::ManagedCvantor_protocol_reply owner;
  socket_msg_t message = receive_message(socket);
  InstreamMemImpl bytes(message.data, message.length);
  reply_msg::load_bin__vantor_protocol_reply(owner.as_writeable(), bytes.stream());
  owner.finalize();

  bool upgraded = false;
  owner.as_readable().switchOn_status(
      [](reply_msg::Read::Cfailure failure) { throw Error(Error::io_failure, failure.get_reason()); },
      [](reply_msg::Read::Csuccess success) {
        success.switchOn_type(
            [](reply_msg::Read::Cdata data) {
              // The names are data: a pipe or a file gets their bytes exact, a terminal sees no
              // control character of them.
              const bool terminal = isatty(STDOUT_FILENO) == 1;
              data.iterate_stack_names([terminal](reply_msg::Read::Cstack_names entry) {
                if (terminal) {
                  printf("'%s'\n", printable(entry.getKey(), SHOWN_MASKED).c_str());
                } else {
                  printf("'%s'\n", entry.getKey());
                }
              });
            },
            [](reply_msg::Read::Cempty) {});
      },
      [&upgraded](reply_msg::Read::Cupgrade) { upgraded = true; });
  return upgraded;
}

void on_lvl2_message(socket_t* socket, cache_t* cache, const object_f& on_object, const end_f& on_end) {
  object_msg::ManagedCstack_management_protocol_object owner;
  socket_msg_t message = receive_message(socket);
  InstreamMemImpl bytes(message.data, message.length);
  object_msg::load_bin__stack_management_protocol_object(owner.as_writeable(), bytes.stream());
  owner.finalize();

  owner.as_readable().switchOn_type(
      [&on_end](object_msg::Read::Cend_of_objects) {
        if (on_end) on_end();
      },
      [cache](object_msg::Read::Cinfo info) { display_info(info, cache); },
      [socket, cache, &on_object](object_msg::Read::Cobject object) {
        handle_object(socket, cache, object, on_object);
      });
}

void object_download(socket_t* socket, uint64_t size, Outstream out) { receive_raw(socket, size, &out); }

void object_discard(socket_t* socket, uint64_t size) { receive_raw(socket, size, nullptr); }

void send_select(socket_t* socket, const char* stack_name) {
  gen_request(socket, [stack_name](request_msg::Write::Cvantor_protocol_request request) {
    request.setto_select__type().set_stack_name(stack_name);
  });
}

void send_rename(socket_t* socket, const char* old_name, const char* new_name) {
  gen_request(socket, [old_name, new_name](request_msg::Write::Cvantor_protocol_request request) {
    request_msg::Write::Crename rename = request.setto_rename__type();
    rename.set_old_name(old_name);
    rename.set_new_name(new_name);
  });
}

void send_upload(socket_t* socket, const char* stack_name, const char* image_path) {
  try {
    InstreamPathImpl file{fs::path_t(image_path)};
    Buffer image(false, file.stream());
    uint64_t image_size = image.length();
    gen_request(socket, [stack_name, image_size](request_msg::Write::Cvantor_protocol_request request) {
      request_msg::Write::Cupload upload = request.setto_upload__type();
      upload.set_stack_name(stack_name);
      upload.set_image_size(image_size);
    });
    const char* bytes = image.get_unmanaged_array();
    uint64_t offset = 0;
    while (offset < image_size) {
      uint64_t count = image_size - offset;
      if (socket_raw_send(socket, bytes + offset, &count) != 0) {
        const char* reason = socket_strerror(socket);
        throw Error(Error::io_failure, reason != nullptr ? reason : "send failed");
      }
      offset += count;
    }
  } catch (const char*) {
    // Buffer's "Out of memory!" (already on standard error): an image too large for this
    // process ends the session like any other failure instead of the program.
    std::string text = std::string("Unable to upload '") + image_path + "': out of memory";
    throw Error(Error::io_failure, text.c_str());
  }
}

}  // namespace korrin
