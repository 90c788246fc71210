/*
 * Tests the shared Runtime object. log writes to stdout and error to stderr, each flushing on its
 * own. setup_prefix adds an optional bracketed prefix, and a colour code wraps only the formatted
 * text. poll runs the idle callbacks from register_event in ID order, and freed IDs are handed out
 * again before new ones.
 */
#include "toolbox/runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/capture.h"

namespace {

// Sees only what was flushed, so a missing flush shows.
using test_support::Capture;

class RuntimeTest : public ::testing::Test {
 protected:
  // Runtime is process-wide state, so a prefix left set by one test would change every later
  // expected string.
  void TearDown() override { Runtime.reset_prefix(); }
};

TEST_F(RuntimeTest, PlainLogWritesExactlyTheFormattedTextAndFlushes) {
  Capture out(stdout);
  Runtime.log("list %s %d\n", "web", 7);
  // No fflush here: the runtime must have flushed on its own.
  EXPECT_EQ(out.text(), "list web 7\n");
}

TEST_F(RuntimeTest, ErrorGoesToStandardErrorFlushed) {
  Capture err(stderr);
  Runtime.error("x\n");
  EXPECT_EQ(err.text(), "x\n");
}

TEST_F(RuntimeTest, PrefixIsBracketedAndCanBeTurnedOff) {
  {
    Capture err(stderr);
    Runtime.setup_prefix("core");
    Runtime.error("x\n");
    EXPECT_EQ(err.text(), "[core] x\n");
  }
  {
    Capture err(stderr);
    Runtime.reset_prefix();
    Runtime.error("x\n");
    EXPECT_EQ(err.text(), "x\n");
  }
}

// The prefix is text, not format: a '%' in it reads no argument.
TEST_F(RuntimeTest, PrefixWithAPercentSignIsPrintedAsText) {
  Runtime.setup_prefix("100% %s");
  {
    Capture err(stderr);
    Runtime.error("x %d\n", 7);
    EXPECT_EQ(err.text(), "[100% %s] x 7\n");
  }
  {
    Capture out(stdout);
    Runtime.log(RuntimeCore::cyan, "m\n");
    // The prefix comes before the colour escape, and the reset code follows the caller's newline,
    // so the escapes surround only "m\n".
    EXPECT_EQ(out.text(), "[100% %s] \033[36mm\n\033[0m");
  }
}

TEST_F(RuntimeTest, ColourWrapsOnlyTheCallersText) {
  {
    Capture out(stdout);
    Runtime.setup_prefix("core");
    Runtime.log(RuntimeCore::cyan, "m\n");
    EXPECT_EQ(out.text(), "[core] \x1b[36mm\n\x1b[0m");
  }
  Runtime.reset_prefix();
  {
    Capture err(stderr);
    Runtime.error(RuntimeCore::red, "Mark close '%s'.\n", "a");
    EXPECT_EQ(err.text(), "\x1b[31mMark close 'a'.\n\x1b[0m");
  }
  {
    Capture out(stdout);
    Runtime.log(RuntimeCore::green, "g");
    Runtime.log(RuntimeCore::yellow, "y");
    EXPECT_EQ(out.text(), "\x1b[32mg\x1b[0m\x1b[33my\x1b[0m");
  }
}

std::vector<int> g_calls;
// Each callback pushes the int it was registered with, so g_calls lists callbacks in the order
// poll ran them.
void record(void* data) { g_calls.push_back(*static_cast<int*>(data)); }

TEST_F(RuntimeTest, IdleCallbacksReuseFreedSlotsAndRunInIdOrder) {
  int values[] = {10, 11, 12, 13};
  uint32_t a = Runtime.register_event(record, &values[0]);
  uint32_t b = Runtime.register_event(record, &values[1]);
  uint32_t c = Runtime.register_event(record, &values[2]);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  Runtime.deregister_event(b);
  Runtime.deregister_event(1000000);  // ignored
  g_calls.clear();
  Runtime.poll(0);
  EXPECT_EQ(g_calls, (std::vector<int>{10, 12}));

  int reused_value = 20;
  EXPECT_EQ(Runtime.register_event(record, &reused_value), b);
  uint32_t d = Runtime.register_event(record, &values[3]);
  EXPECT_EQ(d, a + 3);
  g_calls.clear();
  Runtime.poll(50);
  // ID b was freed and then reused for 20, so it runs between a and c: the order follows the IDs,
  // not the time of registration.
  EXPECT_EQ(g_calls, (std::vector<int>{10, 20, 12, 13}));
  for (uint32_t id : {a, b, c, d}) Runtime.deregister_event(id);
}

TEST_F(RuntimeTest, PollWithoutSocketLayerDoesNotWait) {
  auto start = std::chrono::steady_clock::now();
  Runtime.poll(5000);
  // The bound is below the 5-second timeout, so a poll that actually waited fails the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(RuntimeTest, PidAndSleep) {
  EXPECT_EQ(Runtime.pid(), static_cast<int32_t>(getpid()));
  auto start = std::chrono::steady_clock::now();
  Runtime.sleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
