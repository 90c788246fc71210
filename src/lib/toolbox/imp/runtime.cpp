#include "toolbox/runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "toolbox/basic_types.h"
#include "toolbox/retry_eintr.h"
#include "toolbox/socketio.h"
#include "toolbox/write_waiting.h"

struct RuntimeCoreEvent {
  uint32_t id;
  void (*callback)(void*);
  void* data;
};

class RuntimeCoreImpl {
 public:
  String prefix;
  bool prefix_enabled = false;
  bool socket_started = false;
  std::vector<RuntimeCoreEvent> events;
};

// g++ orders static initialisers across units only through init_priority: the runtime must
// exist before any other global that logs from its constructor.
RuntimeCore Runtime __attribute__((init_priority(101)));

namespace {

// A closed standard descriptor would be the next descriptor opened, and what the program meant
// for the terminal would reach that file or socket, or a read would come from it. /dev/null held
// open against its use keeps the number taken, and every use of it fails with EBADF.
void guard_standard_descriptors() {
  static const int kContraryMode[3] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so this takes fd itself.
    const int opened = open("/dev/null", kContraryMode[fd] | O_NOCTTY);
    if (opened == fd) continue;
    if (opened >= 0) close(opened);
    // Running on would let the socket take the number.
    static const char kLine[] = "\033[31mUnable to open /dev/null for a closed standard descriptor\033[0m\n";
    if (fd != STDERR_FILENO) write_waiting(STDERR_FILENO, kLine, sizeof(kLine) - 1);
    _exit(1);
  }
}

}  // namespace

RuntimeCore::RuntimeCore() : impl(new RuntimeCoreImpl) {
  guard_standard_descriptors();
  // Past a file-size limit a write then fails with EFBIG and is reported like any failed write,
  // instead of the process dying without a word.
  signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Builds the complete format once so that prefix, colour and text reach the stream in one call.
std::string compose_format(const RuntimeCoreImpl* impl, int colour, const char* format) {
  std::string composed;
  if (impl->prefix_enabled) {
    composed += '[';
    // The prefix is text: a '%' in it must not become a conversion that reads arguments.
    const char* prefix = impl->prefix.get_unmanaged_string();
    for (const char* c = prefix != nullptr ? prefix : ""; *c != 0; ++c) {
      if (*c == '%') composed += '%';
      composed += *c;
    }
    composed += "] ";
  }
  if (colour >= 0) {
    composed += "\x1b[";
    composed += std::to_string(colour);
    composed += 'm';
    composed += format;
    composed += "\x1b[0m";
  } else {
    composed += format;
  }
  return composed;
}

void write_message(FILE* stream, const RuntimeCoreImpl* impl, int colour, const char* format,
                   va_list arguments) {
  std::string composed = compose_format(impl, colour, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vfprintf(stream, composed.c_str(), arguments);
#pragma GCC diagnostic pop
  fflush(stream);
}

}  // namespace

void RuntimeCore::log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  write_message(stdout, impl, -1, format, arguments);
  va_end(arguments);
}

void RuntimeCore::error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  write_message(stderr, impl, -1, format, arguments);
  va_end(arguments);
}

void RuntimeCore::log(SGR colour, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  write_message(stdout, impl, static_cast<int>(colour), format, arguments);
  va_end(arguments);
}

void RuntimeCore::error(SGR colour, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  write_message(stderr, impl, static_cast<int>(colour), format, arguments);
  va_end(arguments);
}

void RuntimeCore::setup_prefix(const char* prefix) {
  if (impl->prefix.get_unmanaged_string() != nullptr) {
    impl->prefix.update_from(prefix);
  } else {
    impl->prefix.copy_from(prefix);
  }
  impl->prefix_enabled = true;
}

void RuntimeCore::reset_prefix() { impl->prefix_enabled = false; }

void RuntimeCore::poll(uint32_t milliseconds) {
  for (size_t i = 0; i < impl->events.size(); ++i) {
    RuntimeCoreEvent& event = impl->events[i];
    if (event.callback != nullptr) event.callback(event.data);
  }
  if (impl->socket_started) SocketASync::poll(milliseconds);
}

void RuntimeCore::startsocket() {
  if (impl->socket_started) return;
  impl->socket_started = true;
  SocketASync::msg_init();
}

void RuntimeCore::flush() {
  if (impl->socket_started) SocketASync::flush();
}

void RuntimeCore::shutdown() {
  if (!impl->socket_started) return;
  SocketASync::msg_shutdown();
  impl->socket_started = false;
}

void RuntimeCore::sleep(uint64_t milliseconds) {
  // nanosleep rather than usleep: usleep may refuse a full second or more.
  struct timespec request;
  request.tv_sec = static_cast<time_t>(milliseconds / 1000);
  request.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
  // An interrupted sleep leaves the time still to sleep in request: the retry sleeps only that.
  retry_eintr([&] { return nanosleep(&request, &request); });
}

uint32_t RuntimeCore::register_event(void (*callback)(void*), void* data) {
  for (RuntimeCoreEvent& event : impl->events) {
    if (event.callback == nullptr) {
      event.callback = callback;
      event.data = data;
      return event.id;
    }
  }
  uint32_t id = static_cast<uint32_t>(impl->events.size());
  impl->events.push_back(RuntimeCoreEvent{id, callback, data});
  return id;
}

void RuntimeCore::deregister_event(uint32_t id) {
  if (id >= impl->events.size()) return;
  impl->events[id].callback = nullptr;
  impl->events[id].data = nullptr;
}

int32_t RuntimeCore::pid() { return static_cast<int32_t>(getpid()); }
