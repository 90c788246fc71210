#include "korrin/display.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "toolbox/basic_types.h"
#include "toolbox/shown_text.h"

namespace korrin {

namespace {

using namespace object_msg::Read;

// Julian day 0 to the Unix epoch, in seconds.
constexpr int64_t kJulianUnixOffset = 210866760000;
constexpr size_t kTextRoom = 1024;

static_assert(sizeof(time_t) == sizeof(int64_t), "log times need a 64-bit time_t");

// Formatted time of the latest log record and type text of the latest job status; they keep
// their contents across messages.
char stime[kTextRoom];
char fname[kTextRoom];

void show_listing(Clisting listing, const cache_t* cache) {
  listing.iterate_systems([cache](Csystems entry) {
    if (cache->options->show_listing) printf("> system '%s'\n", printable(entry.getKey()).c_str());
  });
}

void show_log_record(Clog_record record, const cache_t* cache) {
  format_julian_time(record.get_time(), stime, sizeof(stime));
  const char* format = nullptr;
  record.switchOn_channel([&format](Cerror) { format = "\033[31m%s [ERRO]\033[0m: %s\n"; },
                          [&format](Csystem__channel) { format = "\033[31m\033[1m%s [SYST]\033[0m: %s\n"; },
                          [&format](Ctext) { format = "\033[36m%s [INFO]\033[0m: %s\n"; });
  if (cache->options->show_log_records && format != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // format is one of the three constants above; the server's text is only ever an argument.
    // It is shown as sent, control bytes included: stacks colour their own log lines.
    printf(format, stime, record.get_value());
#pragma GCC diagnostic pop
  }
}

void apply_rename(Crename rename, cache_t* cache) {
  // A name beyond the prompt's room is cut rather than refused: the stack stays usable. The cut
  // falls between two shown characters, so that the prompt never ends in half of a UTF-8
  // character or of a C1 pair.
  const char* name = rename.get_name();
  size_t length = 0;
  while (name[length] != '\0') {
    const uint32_t taken = shown_char(name + length, SHOWN_ESCAPED).taken;
    if (taken > sizeof(cache->name) - 1 - length) break;
    length += taken;
  }
  memcpy(cache->name, name, length);
  cache->name[length] = '\0';
}

void show_job(Cjob job, const cache_t* cache) {
  const char* state = "";
  job.switchOn_state([&state](Crunning__state__job) { state = "running "; },
                     [&state](Cstarting) { state = "starting"; },
                     [&state](Cstopped) { state = "stopped "; });
  std::string version;
  job.switchOn_runtime([&version](Cbuiltin) { version = "<builtin>"; },
                       [&version](Clinked linked) { version = printable(linked.get_version()); },
                       [&version](Cnone) { version = "<none>"; });
  auto quoted = [](const char* kind, const char* name) {
    const size_t room = sizeof(fname) - 1 - strlen(kind) - strlen(" '");
    const std::string whole = printable(name);
    if (whole.size() < room) {
      snprintf(fname, sizeof(fname), "%s '%s'", kind, whole.c_str());
      return;
    }
    // Too long: the closing quote goes, and the name is cut between two shown characters, since
    // a cut escape would show another byte ("\001" cut to "\0").
    snprintf(fname, sizeof(fname), "%s '%s", kind, printable(name, SHOWN_ESCAPED, room).c_str());
  };
  job.switchOn_type([&quoted](Cproxy proxy) { quoted("proxy", proxy.get_name()); },
                    [](Cscheduler) { snprintf(fname, sizeof(fname), "scheduler"); },
                    [&quoted](Csystem__type system) { quoted("system", system.get_name()); });
  if (cache->options->show_job_changes) {
    printf("State-change>\033[1m %-32s state:%s version:%s\033[0m\n", fname, state, version.c_str());
  }
}

void show_stack(Cstack stack, cache_t* cache) {
  const char* line = nullptr;
  uint32_t state = stack_state_unknown;
  auto choose = [&line, &state](const char* text, uint32_t value) {
    line = text;
    state = value;
  };
  stack.switchOn_state(
      [&choose](Cidle) { choose("\033[35mStack is idle.\033[0m\n", stack_state_idle); },
      [&choose](Crunning__state__stack) { choose("\033[35mStack is running.\033[0m\n", stack_state_running); },
      [&choose](Cshutdown) { choose("\033[35mStack is shutting down.\033[0m\n", stack_state_shutdown); },
      [&choose](Cstopping) { choose("\033[35mStack is stopping.\033[0m\n", stack_state_stopping); });
  if (line == nullptr) return;
  if (cache->options->show_stack_changes) fputs(line, stdout);
  cache->stack_state = state;
  if (state == stack_state_shutdown && cache->shutdown_is_error) {
    throw Error(Error::io_failure, "stack shutdown");
  }
}

}  // namespace

void format_julian_time(int64_t julian_seconds, char* out, size_t room) {
  TOOLBOX_CHECK(room >= sizeof(kUnknownTime));
  // The subtraction itself would overflow for the lowest times.
  if (julian_seconds >= INT64_MIN + kJulianUnixOffset) {
    time_t unix_seconds = static_cast<time_t>(julian_seconds - kJulianUnixOffset);
    // localtime_r: localtime would look at the zone file again (a stat) for every record when
    // TZ is unset; the zone is read once, on the first call.
    struct tm local;
    if (localtime_r(&unix_seconds, &local) != nullptr && strftime(out, room, "%c", &local) > 0) return;
  }
  snprintf(out, room, "%s", kUnknownTime);
}

void display_info(Cinfo info, cache_t* cache) {
  info.switchOn_type([cache](Clisting listing) { show_listing(listing, cache); },
                     [cache](Clog_record record) { show_log_record(record, cache); },
                     [cache](Crename rename) { apply_rename(rename, cache); },
                     [cache](Cstatus status) {
                       status.switchOn_source([cache](Cjob job) { show_job(job, cache); },
                                              [cache](Cstack stack) { show_stack(stack, cache); });
                     });
}

void display_object_notice(Cobject object, const cache_t* cache) {
  if (cache->options->show_object_notices) {
    printf("<object(%s)[%llu]>\n", printable(object.get_name()).c_str(),
           static_cast<unsigned long long>(object.get_size()));
  }
}

}  // namespace korrin
