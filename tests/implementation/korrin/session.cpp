#include "session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "korrin/app_server/wire.h"

namespace korrin_test {

std::vector<std::string> korrin_command(const AppServer& server, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {KORRIN_PATH, "127.0.0.1", server.port_text()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

Script select_idle_web() {
  return Script()
      .expect_frame()
      .send_frame(wire::reply_upgrade())
      .send_frame(wire::rename("web"))
      .send_frame(wire::stack_status(wire::StackState::idle));
}

Session run_session(std::vector<Script> scripts, const std::vector<std::string>& arguments,
                    const test_support::ProcessOptions& options, const std::string& limits) {
  AppServer server;
  server.start(std::move(scripts));
  std::vector<std::string> command;
  if (!limits.empty()) command = {"/bin/sh", "-c", limits + "; exec \"$0\" \"$@\""};
  for (const std::string& word : korrin_command(server, arguments)) command.push_back(word);
  Session session;
  session.process = test_support::run_process(command, options);
  session.received = server.finish();
  return session;
}

namespace {

// Asks ready every 10 ms until it says yes or timeout_seconds have passed.
bool wait_until(const std::function<bool()>& ready, int timeout_seconds) {
  for (int i = 0; i < timeout_seconds * 100; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A process's current system call: its number and its six arguments.
struct Syscall {
  long number = -1;  // -1 while the process is not in a system call
  unsigned long args[6] = {};
};

Syscall current_syscall(pid_t pid) {
  // "running" while the process is not in a system call: no number. Arguments follow in hex.
  const std::string line = test_support::read_file("/proc/" + std::to_string(pid) + "/syscall");
  Syscall call;
  char* end = nullptr;
  long number = strtol(line.c_str(), &end, 10);
  if (end == line.c_str()) return call;
  call.number = number;
  for (unsigned long& arg : call.args) arg = strtoul(end, &end, 16);
  return call;
}

bool wait_until_in_syscall(pid_t pid, const std::function<bool(const Syscall&)>& wanted, int timeout_seconds) {
  return wait_until([&] { return wanted(current_syscall(pid)); }, timeout_seconds);
}

// With descriptor not -1, only a call whose first argument is that descriptor counts.
bool wait_until_in_syscall(pid_t pid, const std::vector<long>& numbers, int timeout_seconds, int descriptor = -1) {
  return wait_until_in_syscall(
      pid,
      [&](const Syscall& call) {
        return std::find(numbers.begin(), numbers.end(), call.number) != numbers.end() &&
               (descriptor < 0 || call.args[0] == static_cast<unsigned long>(descriptor));
      },
      timeout_seconds);
}

}  // namespace

bool wait_until_polling(pid_t pid, int timeout_seconds) {
  std::vector<long> numbers = {SYS_ppoll};
#ifdef SYS_poll
  numbers.push_back(SYS_poll);
#endif
  return wait_until_in_syscall(pid, numbers, timeout_seconds);
}

namespace {

bool polls_without_timeout(const Syscall& call) {
  // ppoll's third argument is its time-out's address, poll's the milliseconds (an int).
  if (call.number == SYS_ppoll) return call.args[2] == 0;
#ifdef SYS_poll
  if (call.number == SYS_poll) return static_cast<int>(call.args[2]) < 0;
#endif
  return false;
}

// A zombie: ended, not yet reaped.
bool has_ended(pid_t pid) {
  // The state follows the command's name, which may itself hold parentheses.
  const std::string stat = test_support::read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0;
}

}  // namespace

bool wait_until_polling_without_timeout(pid_t pid, int timeout_seconds) {
  return wait_until_in_syscall(pid, polls_without_timeout, timeout_seconds);
}

bool wait_until_receiving(pid_t pid, int timeout_seconds) {
  // recv is recvfrom to the kernel.
  return wait_until_in_syscall(pid, {SYS_recvfrom}, timeout_seconds);
}

bool wait_until_reading_stdin(pid_t pid, int timeout_seconds) {
  return wait_until_in_syscall(pid, {SYS_read}, timeout_seconds, STDIN_FILENO);
}

bool wait_until_writing(pid_t pid, int timeout_seconds) {
  return wait_until_in_syscall(pid, {SYS_write}, timeout_seconds);
}

bool wait_until_writing_stdout(pid_t pid, int timeout_seconds) {
  return wait_until_in_syscall(pid, {SYS_write}, timeout_seconds, STDOUT_FILENO);
}

bool wait_until_held_by_output(pid_t pid, int timeout_seconds) {
  return wait_until(
      [pid] {
        if (has_ended(pid)) return true;
        const Syscall call = current_syscall(pid);
        if (call.number == SYS_write) return call.args[0] == STDOUT_FILENO || call.args[0] == STDERR_FILENO;
        return polls_without_timeout(call);
      },
      timeout_seconds);
}

bool wait_until_ended(pid_t pid, int timeout_seconds) {
  return wait_until([pid] { return has_ended(pid); }, timeout_seconds);
}

bool wait_until_file_holds(const std::string& path, const std::string& content, int timeout_seconds) {
  return wait_until([&] { return test_support::read_file(path) == content; }, timeout_seconds);
}

namespace {

// Writes to fd (non-blocking) until it refuses one more byte; returns the count written. Byte by
// byte at the end: a pipe may refuse a block and still have room for a short line.
size_t fill_pipe(int fd, char filler) {
  size_t written = 0;
  const std::string block(4096, filler);
  for (ssize_t count; (count = write(fd, block.data(), block.size())) > 0;) written += static_cast<size_t>(count);
  while (write(fd, &filler, 1) == 1) ++written;
  EXPECT_EQ(errno, EAGAIN);
  return written;
}

std::string fill_output_pipe(pid_t pid, int descriptor) {
  // A descriptor of its own on the same pipe, so that O_NONBLOCK leaves the process's alone.
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor);
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0) return "";
  const char filler = '#';
  const size_t written = fill_pipe(fd, filler);
  close(fd);
  return std::string(written, filler);
}

}  // namespace

std::string fill_stdout_pipe(pid_t pid) { return fill_output_pipe(pid, STDOUT_FILENO); }

std::string fill_stderr_pipe(pid_t pid) { return fill_output_pipe(pid, STDERR_FILENO); }

void write_stdin_only(pid_t pid, const std::string& text) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/0";
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())) << path;
  close(fd);
}

FullStderr::FullStderr() : path_(dir_.file("stderr")) {
  EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
  // Kept open: without a reader the writer's open would wait, and the bytes would go.
  read_fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(read_fd_, 0) << path_;
  int write_fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(write_fd, 0) << path_;
  fill_pipe(write_fd, 'x');
  close(write_fd);
}

FullStderr::~FullStderr() {
  if (read_fd_ >= 0) close(read_fd_);
}

std::vector<std::string> FullStderr::wrap(const std::vector<std::string>& command) const {
  std::vector<std::string> wrapped = {"/bin/sh", "-c", "exec 2>'" + path_ + "'; exec \"$0\" \"$@\""};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

void write_sparse_file(const std::string& path, uint64_t size) {
  test_support::write_file(path, "");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

std::string address_limit_unsupported() {
#if defined(__SANITIZE_ADDRESS__)
  return "AddressSanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return "AddressSanitizer needs more address space than the limit leaves";
#endif
#endif
  return "";
}

std::string wrapper_of_korrin() {
  const char* wrapper = getenv("TEST_EXEC_WRAPPER");
  return wrapper != nullptr && getenv("TEST_EXEC_WRAPPED") != nullptr ? wrapper : "";
}

}  // namespace korrin_test
