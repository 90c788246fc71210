// The checker wrapper must catch the program under test however a test names it, or a memcheck
// run silently checks less than it claims.
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using test_support::ProcessOptions;
using test_support::TempDir;

// Fixture: a script that would print "ran" with its arguments, and a wrapper environment naming
// it, so that a wrapped run prints "wrapped" and the original arguments instead.
class ExecWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(program_, "#!/bin/sh\necho ran \"$@\"\n");
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    ASSERT_EQ(setenv("TEST_EXEC_WRAPPER", "/bin/echo wrapped", 1), 0);
    ASSERT_EQ(setenv("TEST_EXEC_WRAPPED", program_.c_str(), 1), 0);
  }
  // Removing both keeps later tests in the same process from being wrapped.
  void TearDown() override {
    unsetenv("TEST_EXEC_WRAPPER");
    unsetenv("TEST_EXEC_WRAPPED");
  }

  TempDir directory_;
  // Declared after directory_, so it is initialized from an existing directory.
  const std::string program_ = directory_.file("program");
};

TEST_F(ExecWrapper, WrapsTheProgramHoweverItIsNamed) {
  TempDir elsewhere;
  // From elsewhere, "./link" resolves to program_, so the wrapper must go in front of it.
  ASSERT_EQ(symlink(program_.c_str(), elsewhere.file("link").c_str()), 0);
  test_support::write_file(elsewhere.file("program"), "not the program under test");
  struct Case {
    const char* label;
    std::vector<std::string> argv;
    std::string cwd;
    std::string out;
  };
  // Through a shell, the wrapper goes before the later argument program_, and exec "$@" then runs
  // /bin/echo; "./program" in elsewhere is a different file, so it stays unwrapped.
  const Case cases[] = {
      {"absolute path", {program_, "a"}, "", "wrapped " + program_ + " a\n"},
      {"link relative to the child's directory", {"./link", "a"}, elsewhere.path(),
       "wrapped ./link a\n"},
      {"through a shell", {"/bin/sh", "-c", "exec \"$@\"", "sh", program_, "a"}, "",
       "wrapped " + program_ + " a\n"},
      {"same name, another file", {"/bin/sh", "-c", "echo not wrapped", "./program"},
       elsewhere.path(), "not wrapped\n"},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    options.cwd = c.cwd;
    test_support::ProcessResult result = test_support::run_process(c.argv, options);
    EXPECT_EQ(result.out, c.out) << c.label;
  }
}

}  // namespace
