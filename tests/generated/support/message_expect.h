// Assertions shared by the message API tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
