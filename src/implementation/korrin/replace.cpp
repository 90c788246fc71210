/*
 * Runs the replace action as a chain of client connections, one per step, driven by
 * ReplaceFlow::run. replace_stack first forms the current, deploying and archived names and stops
 * before any connection when they would be cut or collide. Each loop turn logs a step, moves
 * state_ on, then connects. The step's callbacks may still change the route during the connection:
 * stopping can clear stack_exists_ or set final_state_ to done, and a failed deployment rewrites
 * state_.
 */
#include "korrin/replace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolbox/basic_types.h"
#include "toolbox/check.h"
#include "toolbox/runtime.h"

namespace korrin {

namespace {

// The steps in the order they can run; a step only ever moves the flow forward.
enum replace_state_t : uint32_t {
  replace_stopping = 0,
  replace_deploying = 1,
  replace_archiving = 2,
  replace_finalizing = 3,
  replace_restarting = 4,
  replace_done = 5,
};

using command_handle = command_msg::Write::Cstack_management_protocol_command;

// Formats into a name of the flow; true when it was cut.
bool format_name(char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the whole text would need, so a 1030-byte result gives 1030 >= 1024
// and reports a cut while name keeps its first 1023 bytes. A negative result also counts as cut.
bool format_name(char* name, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(name, kReplaceNameRoom, format, arguments);
  va_end(arguments);
  return length < 0 || static_cast<size_t>(length) >= kReplaceNameRoom;
}

class ReplaceFlow {
 public:
  ReplaceFlow(const options_t* options, const socket_address_t* address, const replace_names_t* names,
              const char* image_path)
      : options_(options), address_(address), names_(names), image_path_(image_path) {}

  void run() {
    while (state_ != replace_done) {
      switch (state_) {
        case replace_stopping:
          Runtime.log("\033[1m> Stopping '%s'\033[0m\n", printable(names_->current).c_str());
          // state_ moves on before connecting because the callbacks run inside the connection and
          // may overwrite it.
          state_ = replace_deploying;
          connect(select_current(), [this](socket_t* socket, cache_t* cache) { stop_or_skip(socket, cache); },
                  [this](const char*) { stack_exists_ = false; });
          break;
        case replace_deploying:
          Runtime.log("\033[1m> Deploying to '%s'\033[0m\n", printable(names_->deploying).c_str());
          // Without an old stack there is nothing to archive, so the deployed stack is renamed
          // straight into place.
          state_ = stack_exists_ ? replace_archiving : replace_finalizing;
          connect(
              [this](socket_t* socket, cache_t* cache) {
                send_upload(socket, names_->deploying, image_path_);
                end_after_reply(cache);
              },
              nullptr, [this](const char* message) { deploy_failed(message); });
          break;
        case replace_archiving:
          Runtime.log("\033[1m> Archiving to '%s'\033[0m\n", printable(names_->archived).c_str());
          state_ = replace_finalizing;
          connect(rename(names_->current, names_->archived), nullptr, nullptr);
          break;
        case replace_finalizing:
          Runtime.log("\033[1m> Finalizing '%s'\033[0m\n", printable(names_->current).c_str());
          // final_state_ is restarting, unless the stopping step found the stack idle. In that
          // case the flow ends without starting the replacement.
          state_ = final_state_;
          connect(rename(names_->deploying, names_->current), nullptr, nullptr);
          break;
        case replace_restarting:
          Runtime.log("\033[1m> Restarting '%s'\033[0m\n", printable(names_->current).c_str());
          state_ = replace_done;
          connect(select_current(), start, nullptr);
          break;
        default:
          TOOLBOX_CHECK(!"unknown replace step");
      }
    }
  }

 private:
  void connect(level1_f level1, level2_f level2, error_f on_error) {
    client__connection(options_, address_, std::move(level1), std::move(level2), std::move(on_error));
  }

  level1_f select_current() const {
    const char* name = names_->current;
    return [name](socket_t* socket, cache_t*) { send_select(socket, name); };
  }

  static level1_f rename(const char* old_name, const char* new_name) {
    return [old_name, new_name](socket_t* socket, cache_t* cache) {
      send_rename(socket, old_name, new_name);
      end_after_reply(cache);
    };
  }

  void stop_or_skip(socket_t* socket, cache_t* cache) {
    // An already idle stack gets no stop command. The connection still waits for the idle state
    // and ends after the reply.
    if (cache->stack_state == stack_state_idle) {
      final_state_ = replace_done;
    } else {
      gen_command(socket, [](command_handle command) { command.setto_stop__type(); });
    }
    cache->awaited_state = stack_state_idle;
    end_after_reply(cache);
  }

  static void start(socket_t* socket, cache_t* cache) {
    gen_command(socket, [](command_handle command) { command.setto_start__type(); });
    cache->awaited_state = stack_state_running;
    end_after_reply(cache);
  }

  // After a failed deployment with an existing stack, archiving and finalizing are skipped. The
  // old stack keeps its name and takes the final step, so it is restarted unless it was idle.
  // Without an existing stack, the flow ends.
  void deploy_failed(const char* message) {
    gv_status = 1;
    Runtime.error("Failed to deploy replacement stack, %s\n", printable(message).c_str());
    state_ = stack_exists_ ? final_state_ : replace_done;
  }

  const options_t* options_;
  const socket_address_t* address_;
  const replace_names_t* names_;
  const char* image_path_;
  uint32_t state_ = replace_stopping;
  uint32_t final_state_ = replace_restarting;  // the step after finalizing
  bool stack_exists_ = true;                    // false once the stopping step failed
};

}  // namespace

bool make_replace_names(const char* stack_name, time_t now, replace_names_t* names) {
  struct tm utc;
  memset(&utc, 0, sizeof(utc));
  // Fails only for years beyond int; the clock never gets there.
  gmtime_r(&now, &utc);
  // Only the cut of current is returned. Cuts of the other two names matter only if they make
  // names equal, which the comparisons below catch.
  bool cut = format_name(names->current, "%s", stack_name);
  format_name(names->deploying, "%s::deploying", stack_name);
  format_name(names->archived, "%s::archived-%04d-%02d-%02d-%02d-%02d-%02d", stack_name, utc.tm_year + 1900,
              utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  // For example, a 1021-byte stack name fits in current. deploying and archived are both cut to
  // "<stack>::", so they compare equal and the names are refused. At 1020 bytes, "<stack>::d" and
  // "<stack>::a" still differ.
  return !cut && strcmp(names->current, names->deploying) != 0 && strcmp(names->current, names->archived) != 0 &&
         strcmp(names->deploying, names->archived) != 0;
}

void replace_stack(const options_t* options, const socket_address_t* address, const char* stack_name,
                   const char* image_path) {
  replace_names_t names;
  // The name is checked before any connection, so a refused name changes no stack.
  if (!make_replace_names(stack_name, time(nullptr), &names)) {
    gv_status = 1;
    Runtime.error("\033[31mStack name too long for replace: %zu bytes, at most %zu keep its temporary and archive "
                  "names distinct\033[0m\n",
                  strlen(stack_name), kReplaceNameMax);
    return;
  }
  ReplaceFlow(options, address, &names, image_path).run();
}

}  // namespace korrin
