// Decoding replies: golden bytes, every cut of a valid reply, trailing bytes, foreign
// fingerprints, unknown tags, lengths far beyond the message and keys sent twice. The test
// codec's encoder is checked against the same bytes.
#include "image/vantor_protocol_reply/imp___parse_bin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/test_codec.h"
#include "image/vantor_protocol_reply/imp___managed.h"
#include "support/message_expect.h"
#include "support/wire_bytes.h"
#include "toolbox/instream_imp.h"

namespace {

using namespace Image::Nvantor_protocol_reply;
using message_test::ExpectError;
using message_test::ExpectErrorWithinMemory;
using Owner = ManagedCvantor_protocol_reply;

// Wire tags of the reply's status states and of the success type's states, numbered in the
// alphabetical order of the state names. The serializers here number their tags the same way.
constexpr uint32_t kFailure = 0, kSuccess = 1, kUpgrade = 2;
constexpr uint32_t kData = 0, kEmpty = 1;

// Decodes into owner as the connection engine does; the caller finalizes.
void decode_into(Owner& owner, const std::string& bytes) {
  InstreamMemImpl memory(bytes.data(), bytes.size());
  load_bin__vantor_protocol_reply(owner.as_writeable(), memory.stream());
}

// Decodes and finalizes, for tests that only read the result.
std::unique_ptr<Owner> decode(const std::string& bytes) {
  auto owner = std::make_unique<Owner>();
  decode_into(*owner, bytes);
  owner->finalize();
  return owner;
}

// Gives one line per state without a "success " prefix, so expected texts here start with "data",
// "empty", "failure" or "upgrade".
std::string describe(Read::Cvantor_protocol_reply root) {
  std::string seen;
  root.switchOn_status(
      [&](Read::Cfailure failure) { seen += std::string("failure '") + failure.get_reason() + "'"; },
      [&](Read::Csuccess success) {
        success.switchOn_type(
            [&](Read::Cdata data) {
              seen += "data";
              data.iterate_stack_names([&](Read::Cstack_names name) { seen += std::string(" ") + name.getKey(); });
            },
            [&](Read::Cempty) { seen += "empty"; });
      },
      [&](Read::Cupgrade) { seen += "upgrade"; });
  return seen;
}

// Each layout starts with the 64-byte image fingerprint, followed by whatever tags, texts and
// numbers a test appends.
wire::Layout reply() { return wire::Layout().fingerprint(wire::kImageFingerprint); }

TEST(ReplyBinary, GoldenDataReplyVisitsKeysSorted) {
  // The tags are 1 (success), 0 (data) and 2 (entries). Then come two texts, each with a 4-byte
  // big-endian length, sent in unsorted order: beta before alpha.
  std::string bytes = wire::kImageFingerprint + wire::u32(1) + wire::u32(0) + wire::u32(2) +
                      std::string("\x00\x00\x00\x04" "beta" "\x00\x00\x00\x05" "alpha", 17);
  // 64 fingerprint bytes + 12 tag and count bytes + (4+4) + (4+5) text bytes = 93.
  ASSERT_EQ(bytes.size(), 93u);
  EXPECT_EQ(describe(decode(bytes)->as_readable()), "data alpha beta");

  // The codec writes entries in key order.
  std::string encoded = encode_vantor_protocol_reply([](Write::Cvantor_protocol_reply root) {
    Write::Cdata data = root.setto_success__status().setto_data__type();
    data.createEntryIn_stack_names("beta");
    data.createEntryIn_stack_names("alpha");
  });
  // alpha is written before beta even though beta was created first, so the encoder follows key
  // order, not insertion order.
  EXPECT_EQ(encoded, reply().tags({kSuccess, kData, 2}).text("alpha").text("beta").bytes());
}

TEST(ReplyBinary, EveryStateDecodesAndEncodesAlike) {
  struct Case {
    wire::Layout layout;
    size_t size;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {reply().tags({kUpgrade}), 68, "upgrade"},
      {reply().tags({kFailure}).text(""), 72, "failure ''"},
      {reply().tags({kFailure}).text("no such stack"), 85, "failure 'no such stack'"},
      {reply().tags({kSuccess, kEmpty}), 72, "empty"},
      {reply().tags({kSuccess, kData, 0}), 76, "data"},
      {reply().tags({kSuccess, kData, 3}).text("").text("a").text("\xc8"), 90, "data  a \xc8"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.layout.bytes();
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(bytes.size(), c.size);
    std::unique_ptr<Owner> owner = decode(bytes);
    EXPECT_EQ(describe(owner->as_readable()), c.expected);
    // Re-encoding the decoded owner must give back the same bytes. This holds because each layout
    // already lists its keys in sorted order.
    EXPECT_EQ(encode_vantor_protocol_reply(*owner), bytes);
  }
}

TEST(ReplyBinary, TextKeepsTheBytesBeforeItsFirstNul) {
  std::unique_ptr<Owner> owner = decode(reply().tags({kFailure}).text(std::string("ab\0cd", 5)).bytes());
  EXPECT_EQ(describe(owner->as_readable()), "failure 'ab'");
}

TEST(ReplyBinary, EveryCutFailsWithTheFieldItInterrupts) {
  const wire::Layout layouts[] = {
      reply().tags({kFailure}).text("no such stack"),
      reply().tags({kSuccess, kData, 2}).text("web").text("db"),
      reply().tags({kSuccess, kEmpty}),
  };
  for (const wire::Layout& layout : layouts) {
    std::string bytes = layout.bytes();
    // Covers every proper prefix, from the empty input up to one byte short. The full message is
    // left out.
    for (size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      // Each cut gets a fresh owner, because a failed decode leaves part of a tree behind.
      Owner owner;
      // cut_at names the field that the given length falls inside, so the expected text changes
      // along the message.
      ExpectError([&] { decode_into(owner, bytes.substr(0, length)); }, 7, layout.cut_at(length));
    }
  }
}

TEST(ReplyBinary, OneMoreByteAfterACompleteReplyFails) {
  // Whatever the value of the trailing byte, it is rejected with kind 10 after the reply has been
  // fully read.
  for (char extra : {'\0', '\x01', '\xff'}) {
    Owner owner;
    ExpectError([&] { decode_into(owner, reply().tags({kUpgrade}).bytes() + extra); }, 10,
                "end of stream not reached");
  }
}

TEST(ReplyBinary, ForeignFingerprintFailsBeforeAnyNodeExists) {
  std::string with_nul = wire::kImageFingerprint;
  // with_nul differs from the image fingerprint only at byte 10.
  with_nul[10] = '\0';
  const std::string inputs[] = {
      wire::kQuorvelFingerprint + wire::u32(4),  // a start command
      with_nul + wire::u32(kUpgrade),
      std::string(64, '\0') + wire::u32(kUpgrade),
  };
  for (const std::string& input : inputs) {
    Owner owner;
    ExpectError([&] { decode_into(owner, input); }, 7, "fingerprint mismatch in binary data");
    // The fingerprint is checked before any member is read, so the status was never set.
    EXPECT_FALSE(owner.root->isset_status);
  }
}

TEST(ReplyBinary, UnknownTagFailsBeforeCreatingAnything) {
  struct Case {
    std::string bytes;
    const char* where;
  };
  const Case cases[] = {
      {reply().tags({3}).text("reason").bytes(), "status"},
      {reply().tags({0xFFFFFFFF}).bytes(), "status"},
      {reply().tags({kSuccess, 2, 0}).bytes(), "type"},
      {reply().tags({kSuccess, 0x80000000}).bytes(), "type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Owner owner;
    ExpectError([&] { decode_into(owner, c.bytes); }, 7, "unknown state tag in binary data");
    if (std::string(c.where) == "status") {
      EXPECT_FALSE(owner.root->isset_status);
    } else {
      // Here the status tag was valid, so the success node exists, but its type must still be
      // unset.
      EXPECT_FALSE(owner.root->_status.p_success->isset_type);
    }
  }
}

// A length is the peer's word, not memory to reserve: each case runs under a memory limit.
TEST(ReplyBinary, LengthsBeyondTheMessageFailWithoutReservingThem) {
  const std::string cases[] = {
      reply().tags({kFailure, 0xFFFFFFFF}).bytes() + "abc",
      reply().tags({kFailure, 0x7FFFFFFF}).bytes() + "abc",
      reply().tags({kFailure, 10}).bytes() + "abc",
      reply().tags({kSuccess, kData, 1, 0xFFFFFFFF}).bytes() + "web",
      reply().tags({kSuccess, kData, 2}).text("web").bytes() + wire::u32(0xFFFFFFF0),
  };
  for (const std::string& bytes : cases) {
    ExpectErrorWithinMemory([&] { Owner owner; decode_into(owner, bytes); }, 7, "end of instream while parsing text");
  }
  // A count of entries reserves nothing: the missing second key is what fails.
  ExpectErrorWithinMemory(
      [&] { Owner owner; decode_into(owner, reply().tags({kSuccess, kData, 0xFFFFFFFF}).text("web").bytes()); }, 7,
      "end of instream while parsing size");
}

// A key keeps the bytes before its first NUL, like every text: keys that differ only after it
// are the same key.
TEST(ReplyBinary, KeyKeepsTheBytesBeforeItsFirstNul) {
  std::unique_ptr<Owner> owner =
      decode(reply().tags({kSuccess, kData, 2}).text(std::string("we\0b", 4)).text("db").bytes());
  EXPECT_EQ(describe(owner->as_readable()), "data db we");

  const char* path = "''vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names''";
  Owner twice;
  ExpectError(
      [&] {
        decode_into(twice,
                    reply().tags({kSuccess, kData, 2}).text(std::string("web\0a", 5)).text(std::string("web\0b", 5)).bytes());
      },
      1, std::string("entry already exists: 'web' at path ") + path);
}

TEST(ReplyBinary, KeySentTwiceNamesTheCollectionPath) {
  const char* path = "''vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names''";
  Owner owner;
  // The duplicate is not next to its first copy; the entry that fails is the third one, which
  // repeats "b".
  ExpectError([&] { decode_into(owner, reply().tags({kSuccess, kData, 3}).text("b").text("a").text("b").bytes()); },
              1, std::string("entry already exists: 'b' at path ") + path);
}

}  // namespace
