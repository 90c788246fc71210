// A stand-in application server with a canned scenario, for trying korrin by hand and for the
// demo script. The real application server is outside this system; this one knows two stacks,
// answers every request from a small script and reacts to the shell's commands.
//
// Usage: korrin_app_server [--connections N]
// Prints "listening on 127.0.0.1:<port>" once it accepts connections, serves N connections (or
// until it is killed) and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "korrin/app_server/app_server.h"
#include "korrin/app_server/wire.h"

namespace {

using namespace korrin_test;
using namespace korrin_test::wire;

const Job kJobs[] = {
    {JobType::proxy, "gateway", JobState::stopped, JobRuntime::builtin, "", false},
    {JobType::system, "orders", JobState::stopped, JobRuntime::linked, "4.2.1", false},
    {JobType::scheduler, "", JobState::stopped, JobRuntime::none, "", false},
};

int64_t now_julian() { return static_cast<int64_t>(time(nullptr)) + kUnixEpochJulian; }

bool send_jobs(Connection& connection, JobState state) {
  for (Job job : kJobs) {
    job.state = state;
    if (!connection.send_frame(job_status(job))) return false;
  }
  return true;
}

bool send_log(Connection& connection, Channel channel, const std::string& text) {
  return connection.send_frame(log_record(channel, now_julian(), text));
}

// What an upgraded connection gets first: the stack's name, its systems, its jobs and its state.
bool greet(Connection& connection, const std::string& stack_name) {
  return connection.send_frame(reply_upgrade()) && connection.send_frame(rename(stack_name)) &&
         connection.send_frame(listing({"orders", "gateway"})) && send_jobs(connection, JobState::stopped) &&
         send_log(connection, Channel::text, "stack '" + stack_name + "' selected") &&
         connection.send_frame(stack_status(StackState::idle));
}

// Answers the shell's commands until the client goes away.
void serve_commands(Connection& connection) {
  Bytes payload;
  while (connection.read_frame(&payload)) {
    std::string command = describe_command(payload);
    bool sent = true;
    if (command == "start") {
      sent = connection.send_frame(stack_status(StackState::running)) && send_jobs(connection, JobState::running) &&
             send_log(connection, Channel::system, "stack started");
    } else if (command == "stop") {
      sent = connection.send_frame(stack_status(StackState::stopping)) && send_jobs(connection, JobState::stopped) &&
             connection.send_frame(stack_status(StackState::idle));
    } else if (command.rfind("read_log ", 0) == 0) {
      unsigned long records = strtoul(command.c_str() + 9, nullptr, 10);
      for (unsigned long i = 1; sent && i <= records && i <= 100; ++i) {
        sent = send_log(connection, i % 3 == 0 ? Channel::error : Channel::text, "log line " + std::to_string(i));
      }
    } else if (command.rfind("instance_download ", 0) == 0) {
      const std::string system = command.substr(18);
      const Bytes data = "instance data of " + system + "\n";
      sent = connection.send_frame(object(system + "/state.txt", data.size())) && connection.send_raw(data, 7) &&
             connection.send_frame(end_of_objects());
    } else {
      sent = send_log(connection, Channel::text, "done: " + command);
    }
    if (!sent) return;
  }
}

Script demo_script() {
  return Script().run([](Connection& connection) {
    Bytes payload;
    if (!connection.read_frame(&payload)) return false;
    std::string request = describe_request(payload);
    if (request == "list") return connection.send_frame(reply_names({"shop", "billing"}));
    if (request.rfind("delete ", 0) == 0) return connection.send_frame(reply_empty());
    if (request.rfind("select ", 0) == 0) {
      if (!greet(connection, request.substr(7))) return false;
    } else if (request.rfind("rename ", 0) == 0) {
      if (!greet(connection, request.substr(request.find(" -> ") + 4))) return false;
    } else if (request.rfind("upload ", 0) == 0) {
      size_t blank = request.rfind(' ');
      if (!connection.discard_raw(strtoull(request.c_str() + blank + 1, nullptr, 10))) return false;
      if (!greet(connection, request.substr(7, blank - 7))) return false;
    } else {
      return connection.send_frame(reply_failure("unsupported request: " + request));
    }
    serve_commands(connection);
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  size_t connections = 0;
  if (argc == 3 && strcmp(argv[1], "--connections") == 0) {
    connections = strtoul(argv[2], nullptr, 10);
  } else if (argc != 1) {
    fprintf(stderr, "usage: %s [--connections N]\n", argv[0]);
    return 2;
  }
  AppServer server;
  printf("listening on 127.0.0.1:%d\n", server.port());
  fflush(stdout);
  server.serve_here(demo_script, connections);
  return 0;
}
