// Runs a built program as a child process with a pinned environment and captures its output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
  bool exited = false;    // true: ended through exit; status holds the code
  int status = -1;        // exit code, or the signal number when !exited
  bool timed_out = false; // killed after the time limit
};

struct ProcessOptions {
  std::string stdin_data;               // written, then standard input is closed
  std::vector<std::string> extra_env;   // "NAME=value" on top of LC_ALL=C, TZ=UTC, PATH
  std::string cwd;                      // empty: inherit
  int timeout_seconds = 60;
  // Standard output on a pseudo-terminal in raw mode (every byte passes as written), so that the
  // program sees a terminal there; its bytes are collected in ProcessResult::out all the same.
  bool stdout_on_terminal = false;
  // Runs in the child right before exec, once its standard descriptors are the pipes and its
  // signals are at their defaults: the environment a row needs (a descriptor closed or made
  // non-blocking, a limit, a disposition). Only calls that are safe after fork in a threaded
  // program (the async-signal-safe ones).
  std::function<void()> in_child;
};

// Runs argv[0] (a path) with argv, waits for it and returns what it printed.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A running child whose standard input, output and error are pipes, for conversations.
//
// When the environment sets TEST_EXEC_WRAPPED to a program's path and TEST_EXEC_WRAPPER to a
// command (blank-separated words, the first an absolute path), the command goes in front of
// every argument that names that program (compared after resolving links): a checker such as
// valgrind then runs it. The checker must keep its own output off the program's output.
class Subprocess {
 public:
  Subprocess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~Subprocess();  // kills the child when it is still running
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  pid_t pid() const { return pid_; }
  void write_stdin(const std::string& data);
  void close_stdin();
  void send_signal(int signal_number);
  // Reads standard output until it contains needle (counted from the start of the output) or
  // the time limit passes. Returns whether it was found.
  bool wait_for_stdout(const std::string& needle, int timeout_seconds = 30);
  // Waits for the end of the child (killing it after the time limit) and collects the rest.
  ProcessResult wait(int timeout_seconds = 60);
  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

 private:
  // Moves whatever is readable into result_; returns false when both pipes are closed.
  bool pump(int timeout_milliseconds);

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool reaped_ = false;
  ProcessResult result_;
};

// A fresh empty directory below the system's temporary directory, removed with its contents
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);

}  // namespace test_support
