#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "lib/toolbox/shown_cases.h"
#include "runtime/runtime.h"
#include "support/capture.h"

namespace {

using test_support::Capture;

std::string prefix() { return "[" + std::to_string(getpid()) + "] "; }

TEST(RuntimeLog, ErrorCarriesThePidPrefixAndIsFlushed) {
  Capture err(stderr);
  EXPECT_EQ(runtime_err("Unable to produce version: %s\n", "x"), 0);
  // No fflush here: the call must have flushed on its own.
  EXPECT_EQ(err.text(), prefix() + "Unable to produce version: x\n");
}

TEST(RuntimeLog, PrefixComesOncePerCallNotPerLine) {
  Capture out(stdout);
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

namespace {

TEST(RuntimeShown, FollowsTheSharedRule) {
  for (const ShownCase& c : kShownCases) {
    bucket_t escaped;
    bucket_t masked;
    EXPECT_EQ(bucket_cstring(runtime_append_shown(bucket_nil(&escaped), c.text, SHOWN_ESCAPED)),
              std::string(c.escaped))
        << c.escaped;
    EXPECT_EQ(bucket_cstring(runtime_append_shown(bucket_nil(&masked), c.text, SHOWN_MASKED)),
              std::string(c.masked))
        << c.escaped;
    bucket_release(&escaped);
    bucket_release(&masked);
  }
}

TEST(RuntimeShown, AppendsToWhatIsThereAndIgnoresNulls) {
  bucket_t out;
  bucket_nil(&out);
  bucket_append(&out, "name '");
  runtime_append_shown(&out, "\n", SHOWN_ESCAPED);
  runtime_append_shown(&out, nullptr, SHOWN_ESCAPED);
  EXPECT_STREQ(bucket_cstring(&out), "name '\\n");
  EXPECT_EQ(runtime_append_shown(nullptr, "x", SHOWN_MASKED), nullptr);
  bucket_release(&out);
}

}  // namespace
