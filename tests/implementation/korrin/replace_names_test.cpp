// The names of the replace flow, formed in process at a fixed time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korrin/replace.h"

namespace korrin {
namespace {

// 2024-03-05 07:08:09 UTC.
constexpr time_t kMarch2024 = 1709622489;

// The two step names add "::deploying" and "::archived-" to the stack name, with the time in UTC
// as year, month, day, hour, minute and second joined by dashes, so the expected text does not
// depend on the local time zone.
TEST(ReplaceNames, TemporaryAndArchiveNamesCarryTheUtcTime) {
  replace_names_t names;
  ASSERT_TRUE(make_replace_names("web", kMarch2024, &names));
  EXPECT_STREQ(names.current, "web");
  EXPECT_STREQ(names.deploying, "web::deploying");
  EXPECT_STREQ(names.archived, "web::archived-2024-03-05-07-08-09");
}

// With at most 1023 bytes per name, a 1020-byte stack keeps three bytes of either suffix, "::d"
// against "::a". At 1021 both names would end at "::" and be equal, so every length from 1021 on
// is refused.
TEST(ReplaceNames, LongNamesAreCutOnlyWhileTheyStayDistinct) {
  struct Case {
    size_t length;
    bool accepted;
  };
  for (const Case& c : {Case{1000, true}, Case{1020, true}, Case{1021, false}, Case{1022, false},
                        Case{1023, false}, Case{1024, false}}) {
    SCOPED_TRACE(c.length);
    const std::string stack(c.length, 'n');
    replace_names_t names;
    EXPECT_EQ(make_replace_names(stack.c_str(), kMarch2024, &names), c.accepted);
    EXPECT_LE(strlen(names.current), 1023u);
    EXPECT_LE(strlen(names.deploying), 1023u);
    EXPECT_LE(strlen(names.archived), 1023u);
    if (c.length == 1000) {
      // At 1000 bytes the temporary name is 1011 bytes and fits whole. The archive name is cut
      // after 23 bytes of suffix to 1023 bytes, which drops the end of the time.
      EXPECT_STREQ(names.deploying + c.length, "::deploying");
      EXPECT_STREQ(names.archived + c.length, "::archived-2024-03-05-0");
    }
  }
}

}  // namespace
}  // namespace korrin
