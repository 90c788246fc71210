// Encoding requests: golden bytes for every state, member order whatever the order of filling,
// and the test codec's decoder reading them back.
#include "image/vantor_protocol_request/imp___serialize_bin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/test_codec.h"
#include "image/vantor_protocol_request/imp___managed.h"
#include "support/message_expect.h"
#include "support/wire_bytes.h"
#include "toolbox/outstream_imp.h"

namespace {

using namespace Image::Nvantor_protocol_request;
using message_test::ExpectError;
using Owner = ManagedCvantor_protocol_request;
using WRoot = Write::Cvantor_protocol_request;

// The bytes korrin sends: filled, every handle released, finalized, encoded into memory.
std::string encode(const std::function<void(WRoot)>& fill) {
  Owner owner;
  // The handle from as_writeable is a temporary, destroyed at the end of this statement, so no
  // write handle remains at finalize.
  fill(owner.as_writeable());
  owner.finalize();
  OutstreamMemImpl memory(0);
  serialize_bin__vantor_protocol_request(owner.as_readable(), memory.stream());
  memory.finalize(false);
  return std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length());
}

std::string describe(Read::Cvantor_protocol_request root) {
  std::string seen;
  root.switchOn_type(
      [&](Read::Cdelete request) { seen = std::string("delete '") + request.get_stack_name() + "'"; },
      [&](Read::Clist) { seen = "list"; },
      [&](Read::Crename request) {
        seen = std::string("rename '") + request.get_old_name() + "' to '" + request.get_new_name() + "'";
      },
      [&](Read::Cselect request) { seen = std::string("select '") + request.get_stack_name() + "'"; },
      [&](Read::Cupload request) {
        seen = "upload " + std::to_string(request.get_image_size()) + " as '" + request.get_stack_name() + "'";
      });
  return seen;
}

wire::Layout request() { return wire::Layout().fingerprint(wire::kImageFingerprint); }

TEST(RequestBinary, GoldenListAndSelect) {
  std::string list = encode([](WRoot root) { root.setto_list__type(); });
  // list is tag 1, since tags follow name order: delete 0, list 1, rename 2, select 3, upload 4.
  // That gives 64 fingerprint bytes + 4 = 68.
  EXPECT_EQ(list, wire::kImageFingerprint + std::string("\0\0\0\1", 4));
  EXPECT_EQ(list.size(), 68u);

  std::string select = encode([](WRoot root) { root.setto_select__type().set_stack_name("web"); });
  // Tag 3, a length of 3, then "web": 64+4+4+3 = 75.
  EXPECT_EQ(select, wire::kImageFingerprint + std::string("\0\0\0\3\0\0\0\3web", 11));
  EXPECT_EQ(select.size(), 75u);
}

TEST(RequestBinary, EveryStateInMemberOrder) {
  struct Case {
    std::function<void(WRoot)> fill;
    wire::Layout layout;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[](WRoot root) { root.setto_delete__type().set_stack_name("web"); }, request().tags({0}).text("web"),
       "delete 'web'"},
      {[](WRoot root) { root.setto_list__type(); }, request().tags({1}), "list"},
      {[](WRoot root) {
         Write::Crename rename = root.setto_rename__type();
         // old_name is filled first, yet new_name is encoded first, because members are written in
         // name order.
         rename.set_old_name("web");
         rename.set_new_name("web-2021");
       },
       request().tags({2}).text("web-2021").text("web"), "rename 'web' to 'web-2021'"},
      {[](WRoot root) { root.setto_select__type().set_stack_name(""); }, request().tags({3}).text(""), "select ''"},
      {[](WRoot root) {
         Write::Cupload upload = root.setto_upload__type();
         upload.set_stack_name("web");
         // 0x0102030405060708 is 72623859790382856, written as eight bytes before the name.
         upload.set_image_size(0x0102030405060708);
       },
       request().tags({4}).number(0x0102030405060708).text("web"), "upload 72623859790382856 as 'web'"},
      {[](WRoot root) {
         Write::Cupload upload = root.setto_upload__type();
         upload.set_image_size(UINT64_MAX);
         // Filled number-first this time; the bytes match the order above.
         upload.set_stack_name("\xff\x80");
       },
       request().tags({4}).number(UINT64_MAX).text("\xff\x80"), "upload 18446744073709551615 as '\xff\x80'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string bytes = encode(c.fill);
    EXPECT_EQ(bytes, c.layout.bytes());
    // The test codec's decoder must read back exactly what was filled.
    EXPECT_EQ(describe(decode_vantor_protocol_request(bytes)->as_readable()), c.expected);
  }
}

TEST(RequestBinary, UnfilledOwnerWritesTheFingerprintAlone) {
  // Nothing is set, so only the fingerprint is written.
  Owner owner;
  owner.finalize();
  OutstreamMemImpl memory(0);
  serialize_bin__vantor_protocol_request(owner.as_readable(), memory.stream());
  memory.finalize(false);
  EXPECT_EQ(std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length()), wire::kImageFingerprint);
}

TEST(RequestBinary, CodecRefusesWhatIsNotOneRequest) {
  struct Case {
    std::string bytes;
    uint32_t kind;
    const char* text;
  };
  const Case cases[] = {
      {request().tags({1}).bytes() + "x", 10, "end of stream not reached"},
      {request().tags({5}).bytes(), 7, "unknown state tag in binary data"},
      {request().tags({4}).number(0).text("web").bytes(), 5, "illegal value for natural number"},
      {request().tags({2}).text("new").bytes(), 7, "end of instream while parsing size"},
      {wire::kQuorvelFingerprint + wire::u32(1), 7, "fingerprint mismatch in binary data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectError([&] { decode_vantor_protocol_request(c.bytes); }, c.kind, c.text);
  }
}

}  // namespace
