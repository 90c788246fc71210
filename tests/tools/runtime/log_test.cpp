/*
 * Checks runtime_log and runtime_err through a capture of standard output or standard error. Each
 * call puts one "[pid] " prefix before its whole text, and runtime_err's text reaches the stream
 * with no separate fflush. Both return 0 on success and -1 when the stream sits on a full device.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/runtime.h"
#include "support/capture.h"

namespace {

using test_support::Capture;

// The calls run in this process, so the prefix is built from the test's own pid.
std::string prefix() { return "[" + std::to_string(getpid()) + "] "; }

TEST(RuntimeLog, ErrorCarriesThePidPrefixAndIsFlushed) {
  Capture err(stderr);
  EXPECT_EQ(runtime_err("Unable to produce version: %s\n", "x"), 0);
  // No fflush here: the call must have flushed on its own.
  EXPECT_EQ(err.text(), prefix() + "Unable to produce version: x\n");
}

TEST(RuntimeLog, PrefixComesOncePerCallNotPerLine) {
  Capture out(stdout);
  // A single call writes two lines but gets only one prefix; "%10llu" pads 42 to ten columns.
  EXPECT_EQ(runtime_log("%10llu %s\nsecond line\n", 42ull, "a/b"), 0);
  runtime_log("tail without line feed");
  EXPECT_EQ(out.text(),
            prefix() + "        42 a/b\nsecond line\n" + prefix() + "tail without line feed");
}

TEST(RuntimeLog, AFullDeviceIsReportedAsAFailure) {
  {
    Capture out(stdout, test_support::open_dev_full());
    EXPECT_EQ(runtime_log("listing line\n"), -1);
  }
  {
    Capture err(stderr, test_support::open_dev_full());
    EXPECT_EQ(runtime_err("message\n"), -1);
  }
}

}  // namespace
