// Runs the built korrin against a scripted application server and collects both sides.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "korrin/app_server/app_server.h"
#include "support/subprocess.h"

namespace korrin_test {

struct Session {
  test_support::ProcessResult process;  // korrin's output and exit
  std::vector<Received> received;       // one entry per connection the server accepted
};

// The command line of korrin against server: 127.0.0.1, the server's port, then arguments.
std::vector<std::string> korrin_command(const AppServer& server, const std::vector<std::string>& arguments);

// The server's side of `select web` on an idle stack: takes the request, then sends the upgrade
// reply, the stack's name and its idle status.
Script select_idle_web();

// Starts a server with scripts, runs korrin with arguments against it and waits for both. With
// limits (shell commands such as "ulimit -v 1024"), korrin is started through /bin/sh, which runs
// them and then execs korrin.
Session run_session(std::vector<Script> scripts, const std::vector<std::string>& arguments,
                    const test_support::ProcessOptions& options = {}, const std::string& limits = "");

// True once process pid is blocked in poll, which korrin's shell reaches only after its turn
// returned: the connection loop waiting for messages. Standard output on a pipe is not flushed
// while the shell listens, so this is how a test sees that listen took effect.
bool wait_until_polling(pid_t pid, int timeout_seconds = 30);

// True once process pid is blocked in a poll without time-out: korrin's connection loop always
// waits with one, so this is korrin waiting for a standard descriptor to become ready.
bool wait_until_polling_without_timeout(pid_t pid, int timeout_seconds = 30);

// True once process pid is blocked receiving on a socket. Once a download's object notice is out,
// the next thing korrin receives is that object's bytes, so this is how a test sees that they
// are being taken.
bool wait_until_receiving(pid_t pid, int timeout_seconds = 30);

// True once process pid is blocked reading its standard input.
bool wait_until_reading_stdin(pid_t pid, int timeout_seconds = 30);

// True once process pid is blocked writing to a descriptor.
bool wait_until_writing(pid_t pid, int timeout_seconds = 30);
// True once process pid is blocked writing to its standard output.
bool wait_until_writing_stdout(pid_t pid, int timeout_seconds = 30);
// True once process pid waits for its standard output or standard error to take more (blocked
// writing there, or in a poll without time-out), or has ended: a test that reads only from then
// on is a reader that korrin finds slow, whether korrin waits for it or not.
bool wait_until_held_by_output(pid_t pid, int timeout_seconds = 30);

// True once process pid has ended, though not yet reaped: seen without reading any of its output.
bool wait_until_ended(pid_t pid, int timeout_seconds = 30);

// True once the file at path holds exactly content.
bool wait_until_file_holds(const std::string& path, const std::string& content, int timeout_seconds = 30);

// Fills the pipe on process pid's standard output until not one more byte fits, so that pid's
// next write there waits for the test to read it: how a test holds korrin at a line that it
// flushes. Returns what it wrote, which the test then reads among korrin's output.
std::string fill_stdout_pipe(pid_t pid);
// The same for its standard error.
std::string fill_stderr_pipe(pid_t pid);

// Writes text to process pid's standard input through a descriptor of the test's own. Unlike
// Subprocess::write_stdin it reads none of the process's output, so a pipe that the test filled
// stays full. REQUIRES: text fits in the pipe.
void write_stdin_only(pid_t pid, const std::string& text);

// A FIFO for korrin's standard error that is full before korrin starts, so that korrin blocks in
// the write of its first line there for as long as the object lives: a test can then send a
// signal while a failure is being printed.
class FullStderr {
 public:
  FullStderr();
  ~FullStderr();
  FullStderr(const FullStderr&) = delete;
  FullStderr& operator=(const FullStderr&) = delete;

  // command, started through /bin/sh with its standard error on the FIFO.
  std::vector<std::string> wrap(const std::vector<std::string>& command) const;

 private:
  test_support::TempDir dir_;
  std::string path_;
  int read_fd_ = -1;
};

// Limits for run_session under which an image of kBeyondAddressLimit bytes cannot be held.
inline constexpr char kAddressLimit[] = "ulimit -v 4194304";
inline constexpr uint64_t kBeyondAddressLimit = uint64_t{16} << 30;
// Makes path a file of size bytes that takes no room on disk (all of it a hole).
void write_sparse_file(const std::string& path, uint64_t size);

// Why korrin cannot run under an address-space limit in this build (AddressSanitizer reserves
// more address space than any limit leaves), or empty when it can.
std::string address_limit_unsupported();

// The checker that the test environment runs korrin under (TEST_EXEC_WRAPPER, see
// support/subprocess.h), or empty when korrin runs alone.
std::string wrapper_of_korrin();

}  // namespace korrin_test
