// Assertions shared by the message API tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "toolbox/basic_types.h"

namespace message_test {

// Runs action and expects it to throw an Error of kind with exactly text.
template <class Action>
void ExpectError(Action&& action, uint32_t kind, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no Error thrown, expected: " << text;
  } catch (Error& error) {
    EXPECT_EQ(static_cast<uint32_t>(error.type), kind) << error.message;
    EXPECT_EQ(std::string(error.message), text);
  }
}

// As ExpectError, in a child whose address space ends 64 MiB above what it already uses, so that
// an action which reserves what a peer announced (gigabytes) fails instead of passing on an
// overcommitting system. Under AddressSanitizer, which needs a vast address space of its own,
// the child runs without the limit.
template <class Action>
void ExpectErrorWithinMemory(Action&& action, uint32_t kind, const std::string& text) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    std::ifstream status_file("/proc/self/status");
    std::stringstream status;
    status << status_file.rdbuf();
    size_t at = status.str().find("VmSize:");
    if (at == std::string::npos) _exit(10);
    rlim_t used = strtoull(status.str().c_str() + at + 7, nullptr, 10) * 1024;
    struct rlimit limit = {used + (64u << 20), used + (64u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
#endif
    try {
      action();
    } catch (Error& error) {
      _exit(static_cast<uint32_t>(error.type) == kind && text == error.message ? 0 : 12);
    } catch (std::bad_alloc&) {
      _exit(13);
    }
    _exit(14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // 12: another Error; 13: out of memory; 14: nothing thrown.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "expected: " << text << "; child status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
}

// Runs action, expects it to throw Exception, and returns what it printed on standard output.
template <class Exception, class Action>
std::string MisuseOutput(Action&& action) {
  testing::internal::CaptureStdout();
  bool thrown = false;
  try {
    action();
  } catch (Exception&) {
    thrown = true;
  }
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(thrown) << "no misuse exception; printed: " << printed;
  return printed;
}

}  // namespace message_test
