// Running the image tools as processes: their "[pid] " prefix, fixture archives, and what a
// directory holds afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace tool_runs {

struct ToolRun {
  test_support::ProcessResult result;
  std::string prefix;  // "[<pid>] ", as the tools begin their messages

  // The status after a normal exit, or -1 - signal number.
  int status() const { return result.exited ? result.status : -1 - result.status; }
};

// Runs argv (argv[0] a path) in cwd (empty: inherited). The pid of argv[0] fills the prefix, so
// a shell that ends by exec'ing a tool gives the tool's prefix. A run still going after
// timeout_seconds is killed (result.timed_out).
inline ToolRun run(const std::vector<std::string>& argv, const std::string& cwd = "",
                   int timeout_seconds = 60) {
  test_support::ProcessOptions options;
  options.cwd = cwd;
  test_support::Subprocess process(argv, options);
  process.close_stdin();
  ToolRun run;
  run.result = process.wait(timeout_seconds);
  run.prefix = "[" + std::to_string(process.pid()) + "] ";
  return run;
}

// Runs command through /bin/sh -c; "$@" holds args.
inline ToolRun run_shell(const std::string& command, const std::vector<std::string>& args,
                     const std::string& cwd = "") {
  std::vector<std::string> argv = {"/bin/sh", "-c", command, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, cwd);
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

// The shared libraries that ldd lists for program.
inline std::string linked_libraries(const std::string& program) {
  test_support::ProcessResult result = test_support::run_process({"/usr/bin/ldd", program});
  EXPECT_TRUE(result.exited && result.status == 0) << result.err;
  return result.out;
}

}  // namespace tool_runs
