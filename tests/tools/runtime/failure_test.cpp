/*
 * Checks runtime_append_shown, which appends a text to a bucket in either an escaped or a masked
 * form, against the shared kShownCases table, and checks that runtime_exit_failure prints its
 * message with the argument shown escaped, after a bracketed number, and exits with status 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/toolbox/shown_cases.h"
#include "runtime/failure.h"

namespace {

TEST(RuntimeShown, FollowsTheSharedRule) {
  // Each case gives a text with its expected escaped and masked forms; both buckets start from
  // bucket_nil, whose return is used inline, and are released every round.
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

TEST(RuntimeExitFailure, PrintsTheErrorShownAndEndsWithStatusOne) {
  // The ESC byte must appear as a backslash and 033, written four times escaped here for C++ and
  // the regex; a null argument prints as nothing.
  EXPECT_EXIT(runtime_exit_failure("Unable to extract file '%s'\n", "a\x1b[2Jb"), ::testing::ExitedWithCode(1),
              "^\\[[0-9]+\\] Unable to extract file 'a\\\\033\\[2Jb'\n$");
  EXPECT_EXIT(runtime_exit_failure("Unable to list files, %s\n", nullptr), ::testing::ExitedWithCode(1),
              "^\\[[0-9]+\\] Unable to list files, \n$");
}

}  // namespace
