// Encoding commands: golden bytes for every variant, a read_log count of -1 widened to all ones,
// and the test codec's decoder reading them back.
#include "quorvel/stack_management_protocol_command/imp___serialize_bin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/test_codec.h"
#include "quorvel/stack_management_protocol_command/imp___managed.h"
#include "support/message_expect.h"
#include "support/wire_bytes.h"
#include "toolbox/outstream_imp.h"

namespace {

using namespace Quorvel::Nstack_management_protocol_command;
using message_test::ExpectError;
using Owner = ManagedCstack_management_protocol_command;
using WRoot = Write::Cstack_management_protocol_command;

// Fills a fresh owner, finalizes it, serializes the readable root into an in-memory stream and
// returns the buffer's bytes. The write handle passed to fill is a temporary, released at the end
// of that statement, before finalize.
std::string encode(const std::function<void(WRoot)>& fill) {
  Owner owner;
  fill(owner.as_writeable());
  owner.finalize();
  OutstreamMemImpl memory(0);
  serialize_bin__stack_management_protocol_command(owner.as_readable(), memory.stream());
  memory.finalize(false);
  // The buffer is copied only after the stream has been finalized, so the returned string holds
  // the complete message.
  return std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length());
}

// Renders the decoded variant as text, with one callback per tag in order 0 to 6. These strings
// are the expected values in the cases below.
std::string describe(Read::Cstack_management_protocol_command root) {
  std::string seen;
  root.switchOn_type(
      [&](Read::Cinstance_download command) { seen = std::string("download '") + command.get_system_name() + "'"; },
      [&](Read::Cread_log command) { seen = "readlog " + std::to_string(command.get_records()); },
      [&](Read::Crestart command) { seen = std::string("restart '") + command.get_system_name() + "'"; },
      [&](Read::Crunenv_update) { seen = "runenv_update"; }, [&](Read::Cstart) { seen = "start"; },
      [&](Read::Cstop) { seen = "stop"; },
      [&](Read::Cupgrade command) { seen = std::string("upgrade '") + command.get_system_name() + "'"; });
  return seen;
}

// Every expected layout starts with the Quorvel fingerprint; tags and fields are appended after
// it.
wire::Layout command() { return wire::Layout().fingerprint(wire::kQuorvelFingerprint); }

TEST(CommandBinary, GoldenStart) {
  std::string start = encode([](WRoot root) { root.setto_start__type(); });
  // The fingerprint is followed by start's tag 4 as a 4-byte big-endian word. A total of 68 bytes
  // means the fingerprint takes 64.
  EXPECT_EQ(start, wire::kQuorvelFingerprint + std::string("\0\0\0\4", 4));
  EXPECT_EQ(start.size(), 68u);
}

TEST(CommandBinary, EveryVariant) {
  struct Case {
    std::function<void(WRoot)> fill;
    wire::Layout layout;
    std::string expected;
  };
  // Each layout's tag is the variant's position in the group, from instance_download at 0 to
  // upgrade at 6. The expected text is produced by describe after decoding the encoder's own
  // bytes.
  const std::vector<Case> cases = {
      {[](WRoot root) { root.setto_instance_download__type().set_system_name("web"); },
       command().tags({0}).text("web"), "download 'web'"},
      {[](WRoot root) { root.setto_read_log__type().set_records(100); }, command().tags({1}).number(100),
       "readlog 100"},
      // What the shell makes of "readlog -1": the count widened with its sign.
      {[](WRoot root) { root.setto_read_log__type().set_records(static_cast<uint64_t>(int64_t{-1})); },
       command().tags({1}).number(UINT64_MAX), "readlog 18446744073709551615"},
      {[](WRoot root) { root.setto_restart__type().set_system_name("db"); }, command().tags({2}).text("db"),
       "restart 'db'"},
      {[](WRoot root) { root.setto_runenv_update__type(); }, command().tags({3}), "runenv_update"},
      {[](WRoot root) { root.setto_start__type(); }, command().tags({4}), "start"},
      {[](WRoot root) { root.setto_stop__type(); }, command().tags({5}), "stop"},
      {[](WRoot root) { root.setto_upgrade__type().set_system_name(""); }, command().tags({6}).text(""),
       "upgrade ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string bytes = encode(c.fill);
    EXPECT_EQ(bytes, c.layout.bytes());
    // Round trip: the test codec decodes the bytes just produced, and describe must name the same
    // variant and value.
    EXPECT_EQ(describe(decode_stack_management_protocol_command(bytes)->as_readable()), c.expected);
  }
}

TEST(CommandBinary, CodecRefusesWhatIsNotOneCommand) {
  // A read_log count of 0 is refused on decoding with the same code 5 the setter raises.
  ExpectError([&] { decode_stack_management_protocol_command(command().tags({1}).number(0).bytes()); }, 5,
              "illegal value for natural number");
  // Tag 7 is one past upgrade, the last variant.
  ExpectError([&] { decode_stack_management_protocol_command(command().tags({7}).bytes()); }, 7,
              "unknown state tag in binary data");
  // The start tag 4 is valid, yet the foreign fingerprint alone rejects the message.
  ExpectError([&] { decode_stack_management_protocol_command(wire::kImageFingerprint + wire::u32(4)); }, 7,
              "fingerprint mismatch in binary data");
}

}  // namespace
