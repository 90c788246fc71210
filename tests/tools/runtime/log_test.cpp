#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

// Each control byte (0x00 to 0x1F, 0x7F) of a text from outside, as a message shows it and as a
// listing on a terminal shows it; everything else stays as it is.
struct ShownCase {
  const char* text;
  const char* escaped;
  const char* masked;
};

TEST(RuntimeShown, ControlBytesBecomeVisible) {
  const ShownCase cases[] = {
      {"", "", ""},
      {"bin/app-1.0_x ~!", "bin/app-1.0_x ~!", "bin/app-1.0_x ~!"},
      {"a\nb\rc\td", "a\\nb\\rc\\td", "a?b?c?d"},
      {"\x1b[2J\x1b]0;t\x07", "\\033[2J\\033]0;t\\a", "?[2J?]0;t?"},
      {"\x01\x08\x0b\x0c\x1f\x7f", "\\001\\b\\v\\f\\037\\177", "??????"},
      // A backslash is doubled, so no name can pass for an escape.
      {"a\\033b\\", "a\\\\033b\\\\", "a\\033b\\"},
      // UTF-8, and any byte from 0x80 up, stays.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\xFF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\xFF",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x80\xFF"},
      {" ~", " ~", " ~"},
  };
  for (const ShownCase& c : cases) {
    bucket_t escaped;
    bucket_t masked;
    EXPECT_EQ(bucket_cstring(runtime_append_shown(bucket_nil(&escaped), c.text, RUNTIME_SHOWN_ESCAPED)),
              std::string(c.escaped))
        << c.escaped;
    EXPECT_EQ(bucket_cstring(runtime_append_shown(bucket_nil(&masked), c.text, RUNTIME_SHOWN_MASKED)),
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
  runtime_append_shown(&out, "\n", RUNTIME_SHOWN_ESCAPED);
  runtime_append_shown(&out, nullptr, RUNTIME_SHOWN_ESCAPED);
  EXPECT_STREQ(bucket_cstring(&out), "name '\\n");
  EXPECT_EQ(runtime_append_shown(nullptr, "x", RUNTIME_SHOWN_MASKED), nullptr);
  bucket_release(&out);
}

}  // namespace
