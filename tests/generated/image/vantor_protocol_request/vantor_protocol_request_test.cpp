// The request message: its five states, member order independent of the order of filling, and
// the quiet release of a request whose image size was refused.
#include "image/vantor_protocol_request/imp___managed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/message_expect.h"

namespace {

using namespace Image::Nvantor_protocol_request;
using message_test::ExpectError;
using message_test::MisuseOutput;
using Misuse = Imp::DebugPropertyValidationException;
using Owner = ManagedCvantor_protocol_request;
using WRoot = Write::Cvantor_protocol_request;
using RRoot = Read::Cvantor_protocol_request;

struct StateCase {
  const char* name;
  std::function<void(WRoot&)> fill;
  std::function<std::string(RRoot)> read_back;
  std::string expected;
};

// Rows are indexed by tag, so the cases array must stay in state-tag order: delete 0, list 1,
// rename 2, select 3, upload 4. The loop uses each row's position both as the expected state_type
// and as the index of the callback that should fire.
TEST(RequestStates, EachDispatchesToItsCallbackAndReadsBack) {
  const StateCase cases[] = {
      {"delete", [](WRoot& root) { root.setto_delete__type().set_stack_name("web"); },
       [](RRoot root) { return std::string(root.to_delete__type().get_stack_name()); }, "web"},
      {"list", [](WRoot& root) { root.setto_list__type(); },
       [](RRoot root) { return std::to_string(root.to_list__type().getParent().imp == root.imp); }, "1"},
      {"rename, old name set first",
       [](WRoot& root) {
         // Old name is set before new name, and read_back reads new before old, so the result does
         // not depend on the order in which the members were filled.
         Write::Crename rename = root.setto_rename__type();
         rename.set_old_name("web");
         rename.set_new_name("web-old");
       },
       [](RRoot root) {
         Read::Crename rename = root.to_rename__type();
         return std::string(rename.get_new_name()) + "<" + rename.get_old_name();
       },
       "web-old<web"},
      {"select with an empty name", [](WRoot& root) { root.setto_select__type().set_stack_name(""); },
       [](RRoot root) { return std::string(root.to_select__type().get_stack_name()); }, ""},
      {"upload, stack name set first",
       [](WRoot& root) {
         // The stack name is set before the size. A size of 1 is accepted, while 0 is refused with
         // error 5 in the last test.
         Write::Cupload upload = root.setto_upload__type();
         upload.set_stack_name("web");
         upload.set_image_size(1);
       },
       [](RRoot root) {
         Read::Cupload upload = root.to_upload__type();
         return std::to_string(upload.get_image_size()) + " " + upload.get_stack_name();
       },
       "1 web"},
  };
  // The bound of 5 matches the number of rows and the number of callbacks passed to switchOn_type.
  for (uint32_t tag = 0; tag < 5; ++tag) {
    const StateCase& c = cases[tag];
    SCOPED_TRACE(c.name);
    Owner owner;
    {
      // The write handle lives in its own block so it is released before finalize, which reports
      // any writable handle still open (see MisuseTexts).
      WRoot root = owner.as_writeable();
      c.fill(root);
    }
    owner.finalize();
    RRoot root = owner.as_readable();
    EXPECT_EQ(static_cast<uint32_t>(root.imp->state_type), tag);
    int called = -1;
    int calls = 0;
    auto mark = [&](int index) {
      called = index;
      ++calls;
    };
    // One callback per state, in tag order. mark records which one ran and how often, so a second
    // call or a wrong index both fail below.
    root.switchOn_type([&](Read::Cdelete) { mark(0); }, [&](Read::Clist) { mark(1); },
                       [&](Read::Crename) { mark(2); }, [&](Read::Cselect) { mark(3); },
                       [&](Read::Cupload) { mark(4); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(called, static_cast<int>(tag));
    EXPECT_EQ(c.read_back(root), c.expected);
    // Only the list row (tag 1) may cast to list. Every other state must refuse the cast with
    // error 6.
    if (tag != 1) ExpectError([&] { root.to_list__type(); }, 6, "casting to invalid state");
  }
}

// Both owners keep their write handles open, so each second set reaches the Misuse path with the
// property's name, and the final finalize is refused.
TEST(RequestWrite, MisuseTexts) {
  Owner owner;
  WRoot root = owner.as_writeable();
  Write::Crename rename = root.setto_rename__type();
  rename.set_new_name("a");
  rename.set_old_name("b");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { root.setto_list__type(); }), "Reassigning property: _type\n");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { rename.set_new_name("c"); }), "Reassigning property: _new_name\n");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { rename.set_old_name("c"); }), "Reassigning property: _old_name\n");
  // Choosing another state on a node that already holds rename is an Error with code 6, not a
  // Misuse.
  ExpectError([&] { root.to_upload__type(); }, 6, "state group already set to other state");

  Owner other;
  // The root handle returned by as_writeable() is a temporary released at the end of this
  // statement, so only upload stays open.
  Write::Cupload upload = other.as_writeable().setto_upload__type();
  upload.set_image_size(UINT64_MAX);
  upload.set_stack_name("web");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { upload.set_image_size(2); }), "Reassigning property: _image_size\n");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { upload.set_stack_name("db"); }), "Reassigning property: _stack_name\n");
  // finalize names the still-held child node's class, Cupload.
  EXPECT_EQ(MisuseOutput<Misuse>([&] { other.finalize(); }), "Writable API still open: Cupload\n");
}

// An empty image: the request is abandoned while its Error unwinds, with nothing printed.
TEST(RequestWrite, RefusedImageSizeAbandonsTheRequestQuietly) {
  // Stdout is captured so that any check text printed while the half-built upload is released
  // would make the comparison fail.
  testing::internal::CaptureStdout();
  ExpectError(
      [] {
        Owner owner;
        WRoot root = owner.as_writeable();
        Write::Cupload upload = root.setto_upload__type();
        upload.set_stack_name("web");
        // A size of 0 throws error 5. The upload, root and owner are then destroyed during
        // unwinding while that Error exists, and nothing may be printed.
        upload.set_image_size(0);
      },
      5, "illegal value for natural number");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
