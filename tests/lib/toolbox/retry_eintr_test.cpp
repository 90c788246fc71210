#include "toolbox/retry_eintr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

struct Outcome {
  long result;
  int error_number;
};

// Plays the outcomes in order and counts the calls.
struct ScriptedCall {
  long operator()() {
    const Outcome& next = outcomes.at(calls++);
    errno = next.error_number;
    return next.result;
  }
  std::vector<Outcome> outcomes;
  size_t calls = 0;
};

TEST(RetryEintrTest, RepeatsOnlyCallsThatASignalInterrupted) {
  struct Case {
    std::vector<Outcome> outcomes;
    long result;
    int error_number;
  };
  const Case cases[] = {
      {{{5, 0}}, 5, 0},
      {{{-1, EINTR}, {-1, EINTR}, {7, 0}}, 7, 0},
      {{{-1, EINTR}, {-1, EAGAIN}}, -1, EAGAIN},
      {{{-1, EPIPE}}, -1, EPIPE},
      // Only -1 reports a failure: other results stand whatever errno holds.
      {{{0, EINTR}}, 0, EINTR},
  };
  for (const Case& c : cases) {
    ScriptedCall call{c.outcomes};
    EXPECT_EQ(retry_eintr([&] { return call(); }), c.result);
    EXPECT_EQ(errno, c.error_number);
    EXPECT_EQ(call.calls, c.outcomes.size());
  }
}

}  // namespace
