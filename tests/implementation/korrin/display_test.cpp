// The display rules in process: the state they keep whatever the options, where they cut a long
// name, and the time text of log records at the edges of the calendar.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "korrin/display.h"
#include "support/capture.h"
#include "toolbox/basic_types.h"

namespace korrin {
namespace {

using InfoRoot = object_msg::Write::Cinfo;

// One information object, built through the writer face and handed to the display rules.
void apply(const std::function<void(InfoRoot)>& fill, cache_t* cache) {
  object_msg::ManagedCstack_management_protocol_object owner;
  fill(owner.as_writeable().setto_info__type());
  owner.finalize();
  display_info(owner.as_readable().to_info__type(), cache);
}

class DisplayState : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&cache_, 0, sizeof(cache_));
    cache_.options = &options_;
    cache_.shutdown_is_error = true;
  }

  // Batch options: nothing below prints.
  options_t options_ = make_options(true);
  cache_t cache_;
};

TEST_F(DisplayState, RenameLongerThanTheRoomIsCut) {
  const std::string name = std::string(1020, 'n') + "TAIL-BEYOND";
  apply([&name](InfoRoot info) { info.setto_rename__type().set_name(name.c_str()); }, &cache_);
  EXPECT_EQ(std::string(cache_.name), name.substr(0, kStackNameRoom - 1));
  apply([](InfoRoot info) { info.setto_rename__type().set_name("web"); }, &cache_);
  EXPECT_STREQ(cache_.name, "web");
}

// Characters of 2, 3 and 4 bytes, which a cut must keep whole or leave out.
const std::string kMultiByteCharacters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};

// The prompt shows the name as kept: with the character at every offset around the end of the
// room, none is left in part, a C1 pair neither.
TEST_F(DisplayState, RenameIsCutBetweenShownCharacters) {
  const size_t room = kStackNameRoom - 1;
  std::vector<std::string> characters(std::begin(kMultiByteCharacters), std::end(kMultiByteCharacters));
  characters.push_back("\xC2\x9B");
  for (const std::string& character : characters) {
    for (size_t before = room - 5; before <= room; ++before) {
      const std::string name = std::string(before, 'n') + character + "tail";
      apply([&name](InfoRoot info) { info.setto_rename__type().set_name(name.c_str()); }, &cache_);
      const size_t kept = before + character.size() <= room ? room : before;
      EXPECT_EQ(std::string(cache_.name), name.substr(0, kept))
          << testing::PrintToString(character) << " after " << before;
    }
  }
}

// The job line's type text shares 1,023 bytes with "proxy '"; a longer name is cut there, and
// with the character at every offset around the cut, none is left in part.
TEST_F(DisplayState, JobTypeIsCutBetweenShownCharacters) {
  options_ = make_options(false);
  const size_t room = 1023 - strlen("proxy '");
  for (const std::string& character : kMultiByteCharacters) {
    for (size_t before = room - 5; before <= room; ++before) {
      const std::string name = std::string(before, 'p') + character + std::string(8, 'q');
      test_support::Capture out(stdout);
      apply(
          [&name](InfoRoot info) {
            object_msg::Write::Cjob job = info.setto_status__type().setto_job__source();
            job.setto_builtin__runtime();
            job.setto_running__state();
            job.setto_proxy__type().set_name(name.c_str());
          },
          &cache_);
      fflush(stdout);
      const size_t kept = before + character.size() <= room ? room : before;
      EXPECT_EQ(out.text(), "State-change>\033[1m proxy '" + name.substr(0, kept) +
                                " state:running  version:<builtin>\033[0m\n")
          << testing::PrintToString(character) << " after " << before;
    }
  }
}

TEST_F(DisplayState, StackStatusesChangeTheStateWithoutAnyLine) {
  const struct {
    std::function<void(object_msg::Write::Cstack)> choose;
    uint32_t state;
  } steps[] = {
      {[](object_msg::Write::Cstack stack) { stack.setto_running__state(); }, stack_state_running},
      {[](object_msg::Write::Cstack stack) { stack.setto_stopping__state(); }, stack_state_stopping},
      {[](object_msg::Write::Cstack stack) { stack.setto_idle__state(); }, stack_state_idle},
  };
  for (const auto& step : steps) {
    apply([&step](InfoRoot info) { step.choose(info.setto_status__type().setto_stack__source()); }, &cache_);
    EXPECT_EQ(cache_.stack_state, step.state);
  }
}

TEST_F(DisplayState, ShutdownSetsTheStateThenThrows) {
  try {
    apply([](InfoRoot info) { info.setto_status__type().setto_stack__source().setto_shutdown__state(); }, &cache_);
    FAIL() << "no Error thrown";
  } catch (const Error& error) {
    EXPECT_EQ(error.type, Error::io_failure);
    EXPECT_STREQ(error.message, "stack shutdown");
  }
  EXPECT_EQ(cache_.stack_state, stack_state_shutdown);

  cache_.shutdown_is_error = false;
  cache_.stack_state = stack_state_running;
  apply([](InfoRoot info) { info.setto_status__type().setto_stack__source().setto_shutdown__state(); }, &cache_);
  EXPECT_EQ(cache_.stack_state, stack_state_shutdown);
}

struct TimeCase {
  const char* label;
  int64_t julian;
  const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.label; }

class JulianTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(JulianTime, FormatsOrFallsBack) {
  char text[1024];
  format_julian_time(GetParam().julian, text, sizeof(text));
  EXPECT_STREQ(text, GetParam().text);
}

// Local time is UTC here (TZ=UTC, C locale).
const TimeCase kTimeCases[] = {
    {"UnixEpoch", 210866760000, "Thu Jan  1 00:00:00 1970"},
    {"OneSecondBefore", 210866759999, "Wed Dec 31 23:59:59 1969"},
    {"LowestValue", INT64_MIN, kUnknownTime},
    {"LowestValueThatCanBeShifted", INT64_MIN + 210866760000, kUnknownTime},
    {"HighestValue", INT64_MAX, kUnknownTime},
};

INSTANTIATE_TEST_SUITE_P(Korrin, JulianTime, ::testing::ValuesIn(kTimeCases),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.label; });

TEST(JulianTimeRoom, ShortRoomNeverOverflows) {
  char text[sizeof(kUnknownTime) + 4];
  memset(text, 'z', sizeof(text));
  format_julian_time(210866760000, text, sizeof(kUnknownTime));
  EXPECT_LT(strlen(text), sizeof(kUnknownTime));
  EXPECT_EQ(text[sizeof(kUnknownTime)], 'z');
}

}  // namespace
}  // namespace korrin
