#include "korrin/entry_point.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korrin/cli.h"
#include "korrin/replace.h"
#include "korrin/standard_output.h"
#include "toolbox/basic_types.h"
#include "toolbox/check.h"
#include "toolbox/runtime.h"
#include "toolbox/socket_wire.h"
#include "toolbox/write_waiting.h"

namespace korrin {

volatile sig_atomic_t gv_interactive = 1;
volatile sig_atomic_t gv_status = 0;
volatile sig_atomic_t gv_shell_started = 0;

namespace {

constexpr char kInterruptedHead[] = "Object '";
constexpr char kInterruptedTail[] = "' not written: interrupted\n";
// An object's name comes in one message, so it always fits whole, each byte shown as at most
// four (printable).
constexpr size_t kInterruptedNameRoom = 4 * SOCKET_MSG_MAX_LENGTH;

// The line of the object under the guard. Filled while object_open is clear and left alone
// while it is set, so that the handler never sees it half written.
char interrupted_text[sizeof(kInterruptedHead) - 1 + kInterruptedNameRoom + sizeof(kInterruptedTail) - 1];
size_t interrupted_length = 0;
// An atomic, not a volatile sig_atomic_t: only its release and acquire order the line's plain
// stores before the handler's reads. Lock-free, or the handler could not touch it.
std::atomic<bool> object_open{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler reads object_open");

// Called by the handler before it waits for a standard error that may never take its line: a
// second SIGINT then ends the program as if there were no handler. The default comes first, so
// that a SIGINT let in does not run the handler again.
void let_next_sigint_end() {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGINT, &default_action, nullptr);
  sigset_t sigint;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  sigprocmask(SIG_UNBLOCK, &sigint, nullptr);
}

// A failed write on standard output fails the run on this way out too.
[[noreturn]] void end_at_sigint(int status) {
  size_t length = 0;
  const char* failure = standard_output_failure(&length);
  if (failure != nullptr) {
    let_next_sigint_end();
    write_waiting(STDERR_FILENO, failure, length);
    status = 1;
  }
  _exit(status);
}

// Touches only volatile sig_atomic_t objects, the lock-free object_open, and the object's line
// once object_open says that it is complete; writes with write_waiting (write and poll, so that a
// slow reader gets the line), sets SIGINT's action and mask, and ends with _exit, all safe in a
// handler.
void on_sigint(int) {
  if (object_open.load(std::memory_order_acquire)) {
    let_next_sigint_end();
    write_waiting(STDERR_FILENO, interrupted_text, interrupted_length);
    end_at_sigint(1);
  }
  if (gv_interactive != 0) end_at_sigint(gv_shell_started != 0 ? gv_status : 0);
  gv_interactive = 1;
}

void append(const char* bytes, size_t count) {
  memcpy(interrupted_text + interrupted_length, bytes, count);
  interrupted_length += count;
}

// Holds SIGINT back for its lifetime; one that arrives meanwhile is handled as it ends.
class SigintHeld {
 public:
  SigintHeld() {
    sigset_t sigint;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    sigprocmask(SIG_BLOCK, &sigint, &previous_);
  }
  ~SigintHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SigintHeld(const SigintHeld&) = delete;
  SigintHeld& operator=(const SigintHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

ObjectWriteGuard::ObjectWriteGuard(const char* name) {
  TOOLBOX_CHECK(!object_open.load(std::memory_order_relaxed));
  interrupted_length = 0;
  append(kInterruptedHead, sizeof(kInterruptedHead) - 1);
  const std::string shown = printable(name);
  append(shown.data(), shown.size() < kInterruptedNameRoom ? shown.size() : kInterruptedNameRoom);
  append(kInterruptedTail, sizeof(kInterruptedTail) - 1);
  // Release: the line is complete before the handler can see the flag.
  object_open.store(true, std::memory_order_release);
}

ObjectWriteGuard::~ObjectWriteGuard() { lower(); }

void ObjectWriteGuard::lower() {
  // Release: a gv_status set before is what the handler's ordinary path ends with.
  object_open.store(false, std::memory_order_release);
  // The next guard's line must not be written before the flag is seen clear.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void ObjectWriteGuard::reraise() { object_open.store(true, std::memory_order_release); }

void ObjectWriteGuard::close_whole(const std::function<void()>& close) {
  SigintHeld held;
  try {
    close();
  } catch (...) {
    // Not whole: the status must say so before SIGINT is let in.
    gv_status = 1;
    throw;
  }
  lower();
}

const level2_f shell_callback = client__cli;

options_t make_options(bool batch) {
  options_t options;
  memset(&options, 0, sizeof(options));
  if (!batch) {
    options.show_listing = true;
    options.show_job_changes = true;
    options.show_stack_changes = true;
    options.show_object_notices = true;
  } else {
    options.batch_mode = true;
  }
  options.show_log_records = true;
  return options;
}

void install_sigint_handler() {
  // Ignored when inherited so: the job was started to be out of reach of the terminal's Ctrl-C.
  struct sigaction inherited;
  if (sigaction(SIGINT, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void entry_point(const quorvel___korrin___root_t* arguments) {
  static socket_address_t address;
  if (socket_address_tcp(arguments->socket.tcp_ip, arguments->socket.tcp_port, &address) != 0) {
    gv_status = 1;
    Runtime.error("\033[31mInvalid TCP/IP: %s\033[0m\n", socket_strerror(nullptr));
    exit(1);
  }
  static options_t options = make_options(arguments->batch_set != 0);
  const quorvel___korrin___root___action_t& args = arguments->action_args;

  // Switching on the choice type lets the compiler flag an alternative without a case.
  switch (static_cast<quorvel___korrin___root___action_choice_t>(arguments->action)) {
    case quorvel___korrin___root___action___delete: {
      const char* stack_name = args.delete_args.stack_name;
      client__connection(
          &options, &address,
          [stack_name](socket_t* socket, cache_t* cache) {
            gen_request(socket, [stack_name](request_msg::Write::Cvantor_protocol_request request) {
              request.setto_delete__type().set_stack_name(stack_name);
            });
            end_after_reply(cache);
          },
          nullptr, nullptr);
      break;
    }
    case quorvel___korrin___root___action___list:
      client__connection(
          &options, &address,
          [](socket_t* socket, cache_t* cache) {
            gen_request(socket, [](request_msg::Write::Cvantor_protocol_request request) {
              request.setto_list__type();
            });
            end_after_reply(cache);
          },
          nullptr, nullptr);
      break;
    case quorvel___korrin___root___action___rename: {
      const char* old_name = args.rename_args.old_name;
      const char* new_name = args.rename_args.new_name;
      client__connection(
          &options, &address,
          [old_name, new_name](socket_t* socket, cache_t*) { send_rename(socket, old_name, new_name); },
          shell_callback, nullptr);
      break;
    }
    case quorvel___korrin___root___action___select: {
      const char* stack_name = args.select_args.stack_name;
      client__connection(
          &options, &address,
          [stack_name](socket_t* socket, cache_t*) { send_select(socket, stack_name); },
          shell_callback, nullptr);
      break;
    }
    case quorvel___korrin___root___action___upload: {
      const char* stack_name = args.upload_args.stack_name;
      const char* image = args.upload_args.image;
      client__connection(
          &options, &address,
          [stack_name, image](socket_t* socket, cache_t*) { send_upload(socket, stack_name, image); },
          shell_callback, nullptr);
      break;
    }
    case quorvel___korrin___root___action___replace:
      replace_stack(&options, &address, args.replace_args.stack_name, args.replace_args.image);
      break;
  }
  exit(gv_status);
}

}  // namespace korrin
