// Decoding stack management objects: every variant against hand-built bytes (which the test
// codec's encoder must produce too), every cut, trailing bytes, foreign fingerprints, an unknown
// tag in each group, refused numbers, keys sent twice and lengths far beyond the message.
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/test_codec.h"
#include "quorvel/stack_management_protocol_object/imp___managed.h"
#include "support/message_expect.h"
#include "support/wire_bytes.h"
#include "toolbox/instream_imp.h"

namespace {

using namespace Quorvel::Nstack_management_protocol_object;
using message_test::ExpectError;
using message_test::ExpectErrorWithinMemory;
using Owner = ManagedCstack_management_protocol_object;
using WRoot = Write::Cstack_management_protocol_object;

// Parses bytes into owner through a temporary write handle and does not finalize, so tests can
// check both the thrown error and the partly built owner.
void decode_into(Owner& owner, const std::string& bytes) {
  InstreamMemImpl memory(bytes.data(), bytes.size());
  load_bin__stack_management_protocol_object(owner.as_writeable(), memory.stream());
}

// Adds finalize to decode_into. The owner is returned on the heap so the readable handles taken
// from it remain valid in the caller.
std::unique_ptr<Owner> decode(const std::string& bytes) {
  auto owner = std::make_unique<Owner>();
  decode_into(*owner, bytes);
  owner->finalize();
  return owner;
}

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// Always renders runtime, then state, then type, whatever order the job was filled in, so expected
// strings list the groups in that fixed order.
std::string describe_job(Read::Cjob job) {
  std::string seen = "job";
  job.switchOn_runtime([&](Read::Cbuiltin) { seen += " builtin"; },
                       [&](Read::Clinked linked) {
                         seen += " linked";
                         linked.switchOn_outdated([&](Read::Cno) { seen += " no"; },
                                                  [&](Read::Cyes) { seen += " yes"; });
                         seen += " " + quoted(linked.get_version());
                       },
                       [&](Read::Cnone) { seen += " none"; });
  job.switchOn_state([&](Read::Crunning__state__job) { seen += " running"; },
                     [&](Read::Cstarting) { seen += " starting"; }, [&](Read::Cstopped) { seen += " stopped"; });
  job.switchOn_type([&](Read::Cproxy proxy) { seen += " proxy " + quoted(proxy.get_name()); },
                    [&](Read::Cscheduler) { seen += " scheduler"; },
                    [&](Read::Csystem__type system) { seen += " system " + quoted(system.get_name()); });
  return seen;
}

std::string describe_info(Read::Cinfo info) {
  std::string seen;
  info.switchOn_type(
      [&](Read::Clisting listing) {
        seen = "listing";
        // The expectations show keys come back in byte order: inserted "web","db" reads "db web",
        // and received "b","B","a" reads "B a b".
        listing.iterate_systems([&](Read::Csystems entry) { seen += std::string(" ") + entry.getKey(); });
      },
      [&](Read::Clog_record record) {
        seen = "log";
        record.switchOn_channel([&](Read::Cerror) { seen += " error"; },
                                [&](Read::Csystem__channel) { seen += " system"; },
                                [&](Read::Ctext) { seen += " text"; });
        seen += " " + std::to_string(record.get_time()) + " " + quoted(record.get_value());
      },
      [&](Read::Crename rename) { seen = "rename " + quoted(rename.get_name()); },
      [&](Read::Cstatus status) {
        status.switchOn_source([&](Read::Cjob job) { seen = describe_job(job); },
                               [&](Read::Cstack stack) {
                                 seen = "stack";
                                 stack.switchOn_state([&](Read::Cidle) { seen += " idle"; },
                                                      [&](Read::Crunning__state__stack) { seen += " running"; },
                                                      [&](Read::Cshutdown) { seen += " shutdown"; },
                                                      [&](Read::Cstopping) { seen += " stopping"; });
                               });
      });
  return seen;
}

// Top-level rendering: one callback per root tag in the order end_of_objects 0, info 1, object 2.
std::string describe(Read::Cstack_management_protocol_object root) {
  std::string seen;
  root.switchOn_type([&](Read::Cend_of_objects) { seen = "end"; },
                     [&](Read::Cinfo info) { seen = describe_info(info); },
                     [&](Read::Cobject object) {
                       seen = "object " + quoted(object.get_name()) + " " + std::to_string(object.get_size());
                     });
  return seen;
}

// Every expected layout starts with the Quorvel fingerprint.
wire::Layout object() { return wire::Layout().fingerprint(wire::kQuorvelFingerprint); }

// Tags of the groups on the way to a status.
constexpr uint32_t kInfo = 1, kObject = 2;
// Tags within the info type group and the status source group; the innermost state and runtime
// tags are written as literals in the cases.
constexpr uint32_t kListing = 0, kLogRecord = 1, kRename = 2, kStatus = 3;
constexpr uint32_t kJob = 0, kStack = 1;

// Chains info, status and job with setto_ calls. The intermediate handles are temporaries, so only
// the job handle is returned.
Write::Cjob job(WRoot root) { return root.setto_info__type().setto_status__type().setto_job__source(); }

// Each case is checked both ways: the test codec's encoder must produce the hand-built layout, and
// decoding that layout must give the expected description.
TEST(ObjectBinary, EveryVariantDecodesAndEncodesAlike) {
  struct Case {
    std::function<void(WRoot)> fill;
    wire::Layout layout;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[](WRoot root) { root.setto_end_of_objects__type(); }, object().tags({0}), "end"},
      {[](WRoot root) { root.setto_info__type().setto_status__type().setto_stack__source().setto_idle__state(); },
       object().tags({kInfo, kStatus, kStack, 0}), "stack idle"},
      {[](WRoot root) {
         root.setto_info__type().setto_status__type().setto_stack__source().setto_running__state();
       },
       object().tags({kInfo, kStatus, kStack, 1}), "stack running"},
      {[](WRoot root) {
         root.setto_info__type().setto_status__type().setto_stack__source().setto_shutdown__state();
       },
       object().tags({kInfo, kStatus, kStack, 2}), "stack shutdown"},
      {[](WRoot root) {
         root.setto_info__type().setto_status__type().setto_stack__source().setto_stopping__state();
       },
       object().tags({kInfo, kStatus, kStack, 3}), "stack stopping"},
      {[](WRoot root) {
         // Encoded as runtime 0 (builtin), state 0 (running), type 0 (proxy), followed by the
         // proxy's name.
         Write::Cjob j = job(root);
         j.setto_builtin__runtime();
         j.setto_running__state();
         j.setto_proxy__type().set_name("gw");
       },
       object().tags({kInfo, kStatus, kJob, 0, 0, 0}).text("gw"), "job builtin running proxy 'gw'"},
      {[](WRoot root) {
         // The layout follows encoding order, not fill order: runtime 1 (linked), outdated 1
         // (yes), the version, then state 1 (starting) and type 1 (scheduler).
         Write::Cjob j = job(root);
         Write::Clinked linked = j.setto_linked__runtime();
         linked.setto_yes__outdated();
         linked.set_version("1.2");
         j.setto_starting__state();
         j.setto_scheduler__type();
       },
       object().tags({kInfo, kStatus, kJob, 1, 1}).text("1.2").tags({1, 1}), "job linked yes '1.2' starting scheduler"},
      {[](WRoot root) {
         // Version, outdated, type and state are filled out of order, yet the layout still puts
         // outdated before version and state before type.
         Write::Cjob j = job(root);
         Write::Clinked linked = j.setto_linked__runtime();
         linked.set_version("");
         linked.setto_no__outdated();
         j.setto_system__type().set_name("web");
         j.setto_stopped__state();
       },
       object().tags({kInfo, kStatus, kJob, 1, 0}).text("").tags({2, 2}).text("web"),
       "job linked no '' stopped system 'web'"},
      {[](WRoot root) {
         Write::Cjob j = job(root);
         j.setto_scheduler__type();
         j.setto_running__state();
         j.setto_none__runtime();
       },
       object().tags({kInfo, kStatus, kJob, 2, 0, 1}), "job none running scheduler"},
      {[](WRoot root) {
         Write::Clog_record record = root.setto_info__type().setto_log_record__type();
         record.set_value("boom");
         // The time is encoded as a number ahead of the value text, even though value was set
         // first.
         record.set_time(212500000000);
         record.setto_error__channel();
       },
       object().tags({kInfo, kLogRecord, 0}).number(212500000000).text("boom"), "log error 212500000000 'boom'"},
      {[](WRoot root) {
         Write::Clog_record record = root.setto_info__type().setto_log_record__type();
         record.setto_system__channel();
         // A time of -1 travels as its 64-bit two's complement, UINT64_MAX, and decodes back to
         // -1.
         record.set_time(-1);
         record.set_value("x");
       },
       object().tags({kInfo, kLogRecord, 1}).number(UINT64_MAX).text("x"), "log system -1 'x'"},
      {[](WRoot root) {
         Write::Clog_record record = root.setto_info__type().setto_log_record__type();
         record.setto_text__channel();
         // INT64_MIN travels as 0x8000000000000000.
         record.set_time(INT64_MIN);
         record.set_value("");
       },
       object().tags({kInfo, kLogRecord, 2}).number(0x8000000000000000).text(""),
       "log text " + std::to_string(INT64_MIN) + " ''"},
      {[](WRoot root) { root.setto_info__type().setto_rename__type().set_name("web"); },
       object().tags({kInfo, kRename}).text("web"), "rename 'web'"},
      {[](WRoot root) {
         Write::Clisting listing = root.setto_info__type().setto_listing__type();
         listing.createEntryIn_systems("web");
         // The keys are inserted as web, db, yet the layout sends a count of 2 followed by db and
         // then web.
         listing.createEntryIn_systems("db");
       },
       object().tags({kInfo, kListing, 2}).text("db").text("web"), "listing db web"},
      {[](WRoot root) { root.setto_info__type().setto_listing__type(); }, object().tags({kInfo, kListing, 0}),
       "listing"},
      {[](WRoot root) {
         Write::Cobject announced = root.setto_object__type();
         announced.set_size(1);
         // The name is encoded before the size even though the size was set first.
         announced.set_name("data/a.bin");
       },
       object().tags({kObject}).text("data/a.bin").number(1), "object 'data/a.bin' 1"},
      {[](WRoot root) {
         Write::Cobject announced = root.setto_object__type();
         announced.set_name("big");
         announced.set_size(UINT64_MAX);
       },
       object().tags({kObject}).text("big").number(UINT64_MAX), "object 'big' 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The expected bytes come from the layout, not from encoding, so the encoder is checked
    // against an independent source.
    std::string bytes = c.layout.bytes();
    EXPECT_EQ(encode_stack_management_protocol_object(c.fill), bytes);
    EXPECT_EQ(describe(decode(bytes)->as_readable()), c.expected);
  }
}

TEST(ObjectBinary, GoldenStackRunning) {
  // The 64-byte fingerprint is followed by four 4-byte big-endian tags: 1 info, 3 status, 1 stack,
  // 1 running, giving 64 + 16 = 80 bytes.
  std::string bytes = wire::kQuorvelFingerprint + std::string("\0\0\0\1\0\0\0\3\0\0\0\1\0\0\0\1", 16);
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(describe(decode(bytes)->as_readable()), "stack running");
}

TEST(ObjectBinary, ListingEntriesArriveInAnyOrder) {
  // A count of 3 with keys received as b, B, a is rendered in byte order.
  std::unique_ptr<Owner> owner = decode(object().tags({kInfo, kListing, 3}).text("b").text("B").text("a").bytes());
  EXPECT_EQ(describe(owner->as_readable()), "listing B a b");
}

// Messages mixing tags, texts, numbers and a keyed list, used for the truncation and trailing-byte
// tests.
const wire::Layout kCutLayouts[] = {
    object().tags({kInfo, kStatus, kJob, 1, 1}).text("1.2").tags({2, 2}).text("web"),
    object().tags({kInfo, kLogRecord, 2}).number(5).text("line"),
    object().tags({kObject}).text("a.bin").number(7),
    object().tags({kInfo, kListing, 2}).text("db").text("web"),
    object().tags({kInfo, kRename}).text("web"),
};

TEST(ObjectBinary, EveryCutFailsWithTheFieldItInterrupts) {
  for (const wire::Layout& layout : kCutLayouts) {
    std::string bytes = layout.bytes();
    // Every prefix shorter than the whole message, down to the empty one, must fail with code 7
    // and the text cut_at gives for the field the cut falls in.
    for (size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      Owner owner;
      ExpectError([&] { decode_into(owner, bytes.substr(0, length)); }, 7, layout.cut_at(length));
    }
  }
}

TEST(ObjectBinary, OneMoreByteAfterACompleteObjectFails) {
  for (const wire::Layout& layout : kCutLayouts) {
    Owner owner;
    // A single zero byte after a complete message fails with code 10.
    ExpectError([&] { decode_into(owner, layout.bytes() + '\0'); }, 10, "end of stream not reached");
  }
}

TEST(ObjectBinary, ForeignFingerprintFailsBeforeAnyNodeExists) {
  Owner owner;
  // The image fingerprint fails before the root is given a type, so isset_type stays false.
  ExpectError([&] { decode_into(owner, wire::kImageFingerprint + wire::u32(2)); }, 7,
              "fingerprint mismatch in binary data");
  EXPECT_FALSE(owner.root->isset_type);
}

TEST(ObjectBinary, UnknownTagInEveryGroupFails) {
  struct Case {
    const char* group;
    std::vector<uint32_t> tags;
  };
  // Each case walks down to one group and then sends a tag one past that group's last state; the
  // final case sets every bit.
  const Case cases[] = {
      {"root type", {3}},
      {"info type", {kInfo, 4}},
      {"channel", {kInfo, kLogRecord, 3}},
      {"source", {kInfo, kStatus, 2}},
      {"runtime", {kInfo, kStatus, kJob, 3}},
      {"outdated", {kInfo, kStatus, kJob, 1, 2}},
      {"job state", {kInfo, kStatus, kJob, 0, 3}},
      {"job type", {kInfo, kStatus, kJob, 0, 0, 3}},
      {"stack state", {kInfo, kStatus, kStack, 4}},
      {"root type, all bits", {0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    wire::Layout layout = object();
    // size(tag) writes each tag as one word, like tags() does.
    for (uint32_t tag : c.tags) layout.size(tag);
    // Whatever follows must not be read as the group's next member.
    layout.text("web").number(1);
    Owner owner;
    ExpectError([&] { decode_into(owner, layout.bytes()); }, 7, "unknown state tag in binary data");
  }
}

TEST(ObjectBinary, RefusedValuesFailWithTheSettersError) {
  Owner zero_size;
  // An announced size of 0 fails with the same code 5 set_size raises.
  ExpectError([&] { decode_into(zero_size, object().tags({kObject}).text("a.bin").number(0).bytes()); }, 5,
              "illegal value for natural number");

  Owner twice;
  // The same key twice fails with code 1, and the message names the key and the path of the
  // systems list.
  ExpectError([&] { decode_into(twice, object().tags({kInfo, kListing, 2}).text("web").text("web").bytes()); }, 1,
              "entry already exists: 'web' at path "
              "''stack_management_protocol_object'?'type'*'info'?'type'*'listing'.'systems''");
}

// A length is the peer's word, not memory to reserve: each case runs under a memory limit.
TEST(ObjectBinary, LengthsBeyondTheMessageFailWithoutReservingThem) {
  // Each length exceeds the few bytes that follow it in the message.
  for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu, 4097u}) {
    SCOPED_TRACE(length);
    // The length stands in turn as the rename name's length, the object name's length and a
    // listing key's length.
    const std::string cases[] = {
        object().tags({kInfo, kRename, length}).bytes() + "web",
        object().tags({kObject, length}).bytes() + "a.bin",
        object().tags({kInfo, kListing, 1, length}).bytes() + "web",
    };
    for (const std::string& bytes : cases) {
      ExpectErrorWithinMemory([&] { Owner owner; decode_into(owner, bytes); }, 7, "end of instream while parsing text");
    }
  }
  // A key count of all ones with one key present: after "web" no further key length can be read,
  // so the error is about a size.
  ExpectErrorWithinMemory(
      [&] { Owner owner; decode_into(owner, object().tags({kInfo, kListing, 0xFFFFFFFF}).text("web").bytes()); }, 7,
      "end of instream while parsing size");
}

// A key keeps the bytes before its first NUL, like every text: keys that differ only after it
// are the same key.
TEST(ObjectBinary, KeyKeepsTheBytesBeforeItsFirstNul) {
  std::unique_ptr<Owner> owner =
      decode(object().tags({kInfo, kListing, 2}).text(std::string("web\0x", 5)).text("db").bytes());
  EXPECT_EQ(describe(owner->as_readable()), "listing db web");

  Owner twice;
  ExpectError(
      [&] {
        // "web\0a" and "web" become the same key, so the second insert fails as a duplicate.
        decode_into(twice, object().tags({kInfo, kListing, 2}).text(std::string("web\0a", 5)).text("web").bytes());
      },
      1,
      "entry already exists: 'web' at path "
      "''stack_management_protocol_object'?'type'*'info'?'type'*'listing'.'systems''");
}

TEST(ObjectBinary, TextsLongerThanOneReadStep) {
  std::string name(10000, 'n');
  // The text is 10000 bytes with a different byte at position 4096, so the comparison fails if any
  // part past the first 4096 bytes is lost or altered.
  name[4096] = 'x';
  std::unique_ptr<Owner> owner = decode(object().tags({kInfo, kRename}).text(name).bytes());
  EXPECT_EQ(describe(owner->as_readable()), "rename " + quoted(name.c_str()));
}

}  // namespace
