#include "korrin/cli.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korrin/download.h"
#include "korrin/input.h"
#include "korrin/options.h"
#include "toolbox/basic_types.h"

namespace korrin {

namespace {

const char kHelpText[] =
    "client commands:\n"
    "help           - print help message\n"
    "clear          - clear screen\n"
    "listen         - listen for server messages\n"
    "exit           - exit client shell\n"
    "server commands:\n"
    "start          - start stack\n"
    "stop           - stop stack\n"
    "runenv_update  - update runtime cache\n"
    "readlog <num>  - read <num> lines from the log\n"
    "upgrade <sys>  - upgrade system to latest runtime\n"
    "restart <sys>  - restart system\n"
    "download <sys> - download instance data from system\n";

using command_handle = command_msg::Write::Cstack_management_protocol_command;

void end_session(cache_t* cache) {
  cache->awaited_state = 0;
  end_after_reply(cache);
}

// atoi's reading without its undefined overflow: strtol saturates, and the cast keeps the low
// 32 bits, which is what glibc's atoi returns for the same text.
int32_t read_count(const char* text) { return static_cast<int32_t>(strtol(text, nullptr, 10)); }

void run_help(socket_t*, cache_t*, const char*) { fputs(kHelpText, stdout); }

void run_clear(socket_t*, cache_t*, const char*) { fputs("\033[H\033[2J", stdout); }

void run_listen(socket_t*, cache_t*, const char*) { gv_interactive = 0; }

void run_exit(socket_t*, cache_t* cache, const char*) { end_session(cache); }

void run_start(socket_t* socket, cache_t*, const char*) {
  gen_command(socket, [](command_handle command) { command.setto_start__type(); });
}

void run_stop(socket_t* socket, cache_t*, const char*) {
  gen_command(socket, [](command_handle command) { command.setto_stop__type(); });
}

void run_runenv_update(socket_t* socket, cache_t*, const char*) {
  gen_command(socket, [](command_handle command) { command.setto_runenv_update__type(); });
}

void run_readlog(socket_t* socket, cache_t*, const char* argument) {
  // Widened with its sign: -1 asks for the largest count.
  const uint64_t records = static_cast<uint64_t>(static_cast<int64_t>(read_count(argument)));
  gen_command(socket, [records](command_handle command) { command.setto_read_log__type().set_records(records); });
}

void run_upgrade(socket_t* socket, cache_t*, const char* argument) {
  gen_command(socket, [argument](command_handle command) { command.setto_upgrade__type().set_system_name(argument); });
}

void run_restart(socket_t* socket, cache_t*, const char* argument) {
  gen_command(socket, [argument](command_handle command) { command.setto_restart__type().set_system_name(argument); });
}

void run_download(socket_t* socket, cache_t* cache, const char* argument) {
  download_instance(socket, cache, argument);
}

struct command_t {
  const char* name;
  bool needs_argument;
  void (*run)(socket_t* socket, cache_t* cache, const char* argument);
};

const command_t kCommands[] = {
    {"help", false, run_help},
    {"clear", false, run_clear},
    {"listen", false, run_listen},
    {"exit", false, run_exit},
    {"start", false, run_start},
    {"stop", false, run_stop},
    {"runenv_update", false, run_runenv_update},
    {"readlog", true, run_readlog},
    {"upgrade", true, run_upgrade},
    {"restart", true, run_restart},
    {"download", true, run_download},
};

enum class line_result { complete, too_long, end_of_input };

// Reads one line into line, its line feed stored when it fits. A line of more than
// kShellLineRoom - 1 characters is read to its end and refused as a whole: running its start
// would act on a cut system name, and running its rest would run text that was never a command.
line_result read_line(char* line) {
  uint32_t stored = 0;
  bool overflow = false;
  char byte;
  for (;;) {
    if (!read_input_byte(&byte)) return line_result::end_of_input;
    if (byte == '\n') {
      if (stored < kShellLineRoom - 1) line[stored] = byte;
      return overflow ? line_result::too_long : line_result::complete;
    }
    if (stored < kShellLineRoom - 1) {
      line[stored++] = byte;
    } else {
      overflow = true;
    }
  }
}

}  // namespace

void client__cli(socket_t* socket, cache_t* cache) {
  if (cache->options->batch_mode) {
    cache->running = false;
    cache->prompt = false;
    return;
  }
  if (gv_interactive == 0) return;

  // Before the prompt shows, so that SIGINT at it already ends with the session's status.
  gv_shell_started = 1;
  printf("\033[1;32m%s\033[31m$\033[0m ", printable(cache->name).c_str());
  fflush(stdout);

  char line[kShellLineRoom];
  memset(line, 0, sizeof(line));
  switch (read_line(line)) {
    case line_result::end_of_input:
      end_session(cache);
      return;
    case line_result::too_long:
      printf("Line too long, ignored\n");
      return;
    case line_result::complete:
      break;
  }

  char* rest = nullptr;
  const char* word = strtok_r(line, " \n", &rest);
  if (word == nullptr) return;
  // The argument is the rest of the line after the blank that ended the word; further blanks
  // belong to it.
  const char* argument = strtok_r(nullptr, "\n", &rest);

  for (const command_t& command : kCommands) {
    if (strcmp(word, command.name) != 0) continue;
    if (command.needs_argument && argument == nullptr) {
      printf("Missing argument\n");
      return;
    }
    command.run(socket, cache, argument);
    return;
  }
  printf("Unknown command '%s'\n", printable(word).c_str());
}

}  // namespace korrin
