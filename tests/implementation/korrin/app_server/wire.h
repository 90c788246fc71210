// The server's side of the two protocols, for scripts: replies and stack management objects as
// encoded payloads, and what the client sent as one readable line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korrin/app_server/app_server.h"

namespace korrin_test::wire {

// Julian seconds of the Unix epoch.
constexpr int64_t kUnixEpochJulian = 210866760000;

// ---- Replies ----
Bytes reply_names(const std::vector<std::string>& names);  // success with data; wire order as given
Bytes reply_empty();                                        // success without data
Bytes reply_failure(const std::string& reason);
Bytes reply_upgrade();

// ---- Stack management objects ----
enum class StackState { idle, running, shutdown, stopping };
enum class JobState { running, starting, stopped };
enum class JobType { proxy, scheduler, system };
enum class JobRuntime { builtin, linked, none };
enum class Channel { error, system, text };

struct Job {
  JobType type;
  std::string name;  // not sent for a scheduler
  JobState state;
  JobRuntime runtime;
  std::string version;  // sent for a linked runtime only
  bool outdated = false;
};

Bytes stack_status(StackState state);
Bytes job_status(const Job& job);
Bytes log_record(Channel channel, int64_t julian_time, const std::string& value);
Bytes rename(const std::string& name);
Bytes listing(const std::vector<std::string>& systems);  // wire order as given
Bytes object(const std::string& name, uint64_t size);
Bytes end_of_objects();

// ---- What the client sent ----
// "list", "delete <name>", "rename <old> -> <new>", "select <name>", "upload <name> <size>", or
// "undecodable: <reason>".
std::string describe_request(const Bytes& payload);
// "start", "stop", "runenv_update", "read_log <records>", "upgrade <system>",
// "restart <system>", "instance_download <system>", or "undecodable: <reason>".
std::string describe_command(const Bytes& payload);

}  // namespace korrin_test::wire
