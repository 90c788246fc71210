#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The words of TEST_EXEC_WRAPPER go in front of the argument that names the program
// TEST_EXEC_WRAPPED, wherever it stands (a test may start the program through a shell), so that
// a checker such as valgrind runs the program under test and nothing else. A relative argument
// names a file as the child sees it, from its own working directory cwd.
std::vector<std::string> wrapped_argv(const std::vector<std::string>& argv, const std::string& cwd) {
  const char* wrapper = getenv("TEST_EXEC_WRAPPER");
  const char* wrapped = getenv("TEST_EXEC_WRAPPED");
  if (wrapper == nullptr || wrapped == nullptr || *wrapper == 0) return argv;
  char* target = realpath(wrapped, nullptr);
  if (target == nullptr) return argv;
  std::vector<std::string> words;
  std::istringstream split(wrapper);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<std::string> result;
  for (const std::string& arg : argv) {
    const std::string path = cwd.empty() || arg.empty() || arg[0] == '/' ? arg : cwd + "/" + arg;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved != nullptr && strcmp(resolved, target) == 0) {
      result.insert(result.end(), words.begin(), words.end());
    }
    free(resolved);
    result.push_back(arg);
  }
  free(target);
  return result;
}

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& command, const ProcessOptions& options) {
  const std::vector<std::string> argv = wrapped_argv(command, options.cwd);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  if (options.stdout_on_terminal) {
    // Raw: no line feed turned into a carriage return and a line feed, nothing echoed. Once the
    // program is gone its side reads as EIO, which ends the collection as a pipe's end does.
    struct termios raw;
    memset(&raw, 0, sizeof raw);
    cfmakeraw(&raw);
    if (openpty(&out_pipe[0], &out_pipe[1], nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  } else if (pipe(out_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
    set_cloexec(fd);
  }
  // The test keeps running when a child closes its input early.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC", "PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const std::string& extra : options.extra_env) env.push_back(extra);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Only 0 to 2 reach the program: what the test runner left open (its log, its pipes) would
    // take descriptors that a test counts on, and could be written into.
    if (close_range(3, ~0U, 0) != 0) {
      for (long fd = 3, open_max = sysconf(_SC_OPEN_MAX); fd < open_max; ++fd) close(static_cast<int>(fd));
    }
    // The child starts with default signal handling whatever the test runner set up.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.in_child) options.in_child();
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (!options.stdin_data.empty()) write_stdin(options.stdin_data);
}

Subprocess::~Subprocess() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_fd_, out_fd_, err_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void Subprocess::write_stdin(const std::string& data) {
  size_t done = 0;
  while (done < data.size() && in_fd_ >= 0) {
    // Keep draining the child's output so that a child blocked on a full pipe can go on.
    struct pollfd fds[3] = {{in_fd_, POLLOUT, 0}, {out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    int ready = ::poll(fds, 3, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents || fds[2].revents) pump(0);
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
    if (fds[0].revents & POLLOUT) {
      ssize_t n = ::write(in_fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
}

void Subprocess::close_stdin() {
  if (in_fd_ >= 0) {
    close(in_fd_);
    in_fd_ = -1;
  }
}

void Subprocess::send_signal(int signal_number) {
  if (!reaped_) kill(pid_, signal_number);
}

bool Subprocess::pump(int timeout_milliseconds) {
  struct pollfd fds[2];
  int count = 0;
  if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
  if (count == 0) return false;
  int ready = ::poll(fds, count, timeout_milliseconds);
  if (ready <= 0) return true;
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    char chunk[65536];
    ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    bool is_out = fds[i].fd == out_fd_;
    if (n <= 0) {
      close(fds[i].fd);
      (is_out ? out_fd_ : err_fd_) = -1;
      continue;
    }
    (is_out ? result_.out : result_.err).append(chunk, static_cast<size_t>(n));
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool Subprocess::wait_for_stdout(const std::string& needle, int timeout_seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  while (result_.out.find(needle) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    if (!pump(remaining_ms(deadline) > 100 ? 100 : remaining_ms(deadline))) {
      return result_.out.find(needle) != std::string::npos;
    }
  }
  return true;
}

ProcessResult Subprocess::wait(int timeout_seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  while (pump(100)) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      result_.timed_out = true;
      deadline = Clock::now() + std::chrono::seconds(5);
    }
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (WIFEXITED(status)) {
    result_.exited = true;
    result_.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result_.exited = false;
    result_.status = WTERMSIG(status);
  }
  close_stdin();
  return result_;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  Subprocess child(argv, options);
  child.close_stdin();
  return child.wait(options.timeout_seconds);
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/stack-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace test_support
