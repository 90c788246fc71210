// Running the image tools as processes: their "[pid] " prefix, fixture archives, and what a
// directory holds afterwards.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/probes.h"
#include "support/subprocess.h"

namespace tool_runs {

struct ToolRun {
  test_support::ProcessResult result;
  std::string prefix;  // "[<pid>] ", as the tools begin their messages

  // The status after a normal exit, or -1 - signal number.
  int status() const { return result.exited ? result.status : -1 - result.status; }
};

// Runs argv (argv[0] a path) as options say, with standard input at its end. The pid of argv[0]
// fills the prefix, so a shell that ends by exec'ing a tool gives the tool's prefix. A run still
// going after timeout_seconds is killed (result.timed_out).
inline ToolRun run(const std::vector<std::string>& argv, const test_support::ProcessOptions& options,
                   int timeout_seconds) {
  test_support::Subprocess process(argv, options);
  process.close_stdin();
  ToolRun run;
  run.result = process.wait(timeout_seconds);
  run.prefix = "[" + std::to_string(process.pid()) + "] ";
  return run;
}

// The same in cwd (empty: inherited).
inline ToolRun run(const std::vector<std::string>& argv, const std::string& cwd = "",
                   int timeout_seconds = 60) {
  test_support::ProcessOptions options;
  options.cwd = cwd;
  return run(argv, options, timeout_seconds);
}

// Runs command through /bin/sh -c; "$@" holds args.
inline ToolRun run_shell(const std::string& command, const std::vector<std::string>& args,
                     const std::string& cwd = "") {
  std::vector<std::string> argv = {"/bin/sh", "-c", command, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, cwd);
}

// How a tool's process starts: its standard descriptors, limits and signal dispositions, set up in
// the forked child before it runs the tool.
struct StartUp {
  bool close_stdin = false;
  // Standard output: closed, a pipe whose reader is gone, or out_path (absolute, or relative to the working
  // directory) opened with out_flags.
  bool close_stdout = false;
  bool stdout_pipe_without_reader = false;
  std::string out_path = "stdout";
  int out_flags = O_WRONLY | O_CREAT | O_TRUNC;
  bool close_stderr = false;  // otherwise standard error is captured through a pipe
  rlim_t file_size_limit = RLIM_INFINITY;  // in bytes
  bool ignore_sigint = false;
};

// Runs argv (argv[0] a path) in cwd as start_up says, with SIGPIPE and SIGXFSZ at their defaults
// and the pinned environment. result.out stays empty: standard output goes where start_up says.
// A run still going after timeout_seconds is killed (result.timed_out), so that a run that would
// wait for ever fails instead.
inline ToolRun run_started(const std::vector<std::string>& argv, const std::string& cwd, const StartUp& start_up,
                           int timeout_seconds = 10) {
  // Opened before the child changes into cwd.
  const std::string out_path = start_up.out_path[0] == '/' ? start_up.out_path : cwd + "/" + start_up.out_path;
  test_support::ProcessOptions options;
  options.cwd = cwd;
  options.in_child = [&start_up, &out_path] {
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGINT, start_up.ignore_sigint ? SIG_IGN : SIG_DFL);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = in;
    if (start_up.stdout_pipe_without_reader) {
      int reader_gone[2];
      if (pipe2(reader_gone, O_CLOEXEC) != 0) _exit(125);
      close(reader_gone[0]);
      out = reader_gone[1];
    } else if (!start_up.close_stdout) {
      out = open(out_path.c_str(), start_up.out_flags | O_CLOEXEC, 0644);
    }
    if (in < 0 || out < 0 || dup2(in, 0) != 0 || dup2(out, 1) != 1) _exit(125);
    if (start_up.close_stdin) close(0);
    if (start_up.close_stdout) close(1);
    if (start_up.close_stderr) close(2);
    struct rlimit limit = {start_up.file_size_limit, start_up.file_size_limit};
    if (limit.rlim_cur != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  };
  return run(argv, options, timeout_seconds);
}

// Runs argv (argv[0] a path, relative ones from cwd) in cwd with standard output and standard
// error each on a pipe of one page that is non-blocking, as a parent may leave them, and already
// full when the tool starts; with shared, standard error is standard output's descriptor, one open
// file as 2>&1 leaves them. The test reads them only a while after the start, a few bytes at a
// time, so the tool meets a full pipe at its first write and again and again after it. result.out
// and result.err hold what arrived after the filler; a run still going after timeout_seconds is
// killed (result.timed_out).
inline ToolRun run_read_slowly(const std::vector<std::string>& argv, const std::string& cwd, bool shared,
                               int timeout_seconds = 30) {
  constexpr char kFiller = '~';
  test_support::TempDir fifos;
  const std::string paths[2] = {fifos.file("out"), fifos.file("err")};
  const int pipes = shared ? 1 : 2;
  struct pollfd readers[2];
  for (int i = 0; i < pipes; i++) {
    EXPECT_EQ(mkfifo(paths[i].c_str(), 0600), 0);
    // Opened before the tool, so that its non-blocking open for writing finds a reader.
    readers[i] = {open(paths[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), POLLIN, 0};
    EXPECT_GE(readers[i].fd, 0);
  }
  const char* out_path = paths[0].c_str();
  const char* err_path = shared ? nullptr : paths[1].c_str();
  test_support::ProcessOptions options;
  options.cwd = cwd;
  options.in_child = [out_path, err_path] {
    auto attach_full = [](const char* path, int target) {
      int fd = open(path, O_WRONLY | O_NONBLOCK);
      if (fd < 0 || !test_support::fill_one_page_pipe(fd, kFiller) || dup2(fd, target) != target) _exit(125);
      close(fd);
    };
    attach_full(out_path, 1);
    if (err_path != nullptr) {
      attach_full(err_path, 2);
    } else if (dup2(1, 2) != 2) {
      _exit(125);
    }
  };
  test_support::Subprocess process(argv, options);
  process.close_stdin();
  usleep(200 * 1000);
  std::string received[2];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (int open_pipes = pipes; open_pipes > 0 && std::chrono::steady_clock::now() < deadline;) {
    if (poll(readers, static_cast<nfds_t>(pipes), 100) <= 0) continue;
    for (int i = 0; i < pipes; i++) {
      if (readers[i].fd < 0 || readers[i].revents == 0) continue;
      char piece[256];
      ssize_t got = read(readers[i].fd, piece, sizeof piece);
      if (got > 0) {
        received[i].append(piece, static_cast<size_t>(got));
        usleep(20);
      } else if (got == 0 || errno != EAGAIN) {
        close(readers[i].fd);
        readers[i].fd = -1;  // poll skips it
        open_pipes--;
      }
    }
  }
  for (int i = 0; i < pipes; i++) {
    if (readers[i].fd >= 0) close(readers[i].fd);
  }
  ToolRun run;
  run.result = process.wait(1);
  run.result.timed_out = run.result.timed_out || std::chrono::steady_clock::now() >= deadline;
  run.prefix = "[" + std::to_string(process.pid()) + "] ";
  std::string* texts[2] = {&run.result.out, &run.result.err};
  const std::string filler(test_support::kPipePage, kFiller);
  for (int i = 0; i < pipes; i++) {
    EXPECT_EQ(received[i].substr(0, filler.size()), filler) << "the filler of pipe " << i;
    *texts[i] = received[i].size() > filler.size() ? received[i].substr(filler.size()) : "";
  }
  return run;
}

// A command line that a tool answers without touching any file: its arguments after the
// program, the exit status and the whole standard error.
struct CommandLineCase {
  const char* label;
  std::vector<std::string> arguments;
  int status;
  std::string err;
};

inline void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.label; }

// Runs program as "./<name>" from a fresh directory holding a link to it, so that the echoed
// line is fixed, and checks the case's status and standard error, and an empty standard output.
inline void expect_command_line(const std::string& program, const std::string& name,
                                const CommandLineCase& c) {
  test_support::TempDir dir;
  ASSERT_EQ(symlink(program.c_str(), dir.file(name).c_str()), 0);
  std::vector<std::string> argv = {"./" + name};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ToolRun run = tool_runs::run(argv, dir.path());
  EXPECT_EQ(run.status(), c.status);
  EXPECT_EQ(run.result.err, c.err);
  EXPECT_EQ(run.result.out, "");
}

// Writes an archive (or with --version-only a version record) with the fixture generator.
inline void make_image(const std::string& output, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {PYTHON3_PATH, MAKE_IMAGE_PATH, output};
  argv.insert(argv.end(), options.begin(), options.end());
  test_support::ProcessResult result = test_support::run_process(argv);
  ASSERT_TRUE(result.exited && result.status == 0) << result.err;
}

// Every path below root, relative to it, directories with a trailing "/".
inline std::set<std::string> tree(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = std::filesystem::relative(entry.path(), root).string();
    paths.insert(entry.is_directory() && !entry.is_symlink() ? path + "/" : path);
  }
  return paths;
}

// "%P" in a text stands for a run's "[pid] " prefix.
inline std::string with_prefix(std::string text, const std::string& prefix) {
  for (size_t at = text.find("%P"); at != std::string::npos; at = text.find("%P", at + prefix.size())) {
    text.replace(at, 2, prefix);
  }
  return text;
}

// Checks that below root there is nothing but the inputs, files and the directories that hold
// them, and each file's content: with "%P" for prefix, and cut to limit bytes (a file-size limit
// keeps what fitted below it).
inline void expect_files(const std::string& root, std::set<std::string> inputs,
                         const std::map<std::string, std::string>& files, const std::string& prefix,
                         uint64_t limit) {
  std::set<std::string> expected = std::move(inputs);
  for (const auto& [name, content] : files) {
    expected.insert(name);
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      expected.insert(name.substr(0, slash + 1));
    }
    EXPECT_EQ(test_support::read_file(root + "/" + name), with_prefix(content, prefix).substr(0, limit)) << name;
  }
  EXPECT_EQ(tree(root), expected);
}

// The shared libraries that ldd lists for program.
inline std::string linked_libraries(const std::string& program) {
  test_support::ProcessResult result = test_support::run_process({"/usr/bin/ldd", program});
  EXPECT_TRUE(result.exited && result.status == 0) << result.err;
  return result.out;
}

}  // namespace tool_runs
