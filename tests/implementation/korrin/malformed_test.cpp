// A server that sends what it must not: every case ends with its own message and exit status 1,
// never a crash, an abort or a death by signal.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"

namespace korrin_test {
namespace {

using namespace wire;

// The 64-byte fingerprint opens every message. ReplyShorterThanAFingerprint sends 63 bytes, one
// short of it, and with_root_tag writes the 4 bytes just after it.
constexpr size_t kFingerprintLength = 64;

// Builds the exact standard error text for a session that ends by error. For example,
// terminated("end-of-stream") gives "Session terminated by error, end-of-stream\n".
std::string terminated(const std::string& reason) { return "Session terminated by error, " + reason + "\n"; }

// Works on a copy taken by value. at() throws std::out_of_range when the offset lies past the end,
// so a bad offset fails the test instead of writing outside the buffer.
Bytes with_byte(Bytes bytes, size_t offset, char value) {
  bytes.at(offset) = value;
  return bytes;
}

// Drops the final byte, so the parser runs out of input inside the last member. TruncatedReply and
// TruncatedObject use this.
Bytes without_last_byte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// The tag of the root's group follows the fingerprint.
Bytes with_root_tag(Bytes bytes, uint8_t tag) {
  // The tag is written as 4 bytes, three zero bytes and then the tag, so only tags up to 255 can
  // be expressed. The explicit length 3 is needed because a plain string literal would end at its
  // first NUL.
  bytes.replace(kFingerprintLength, 4, Bytes("\0\0\0", 3) + static_cast<char>(tag));
  return bytes;
}

// The last 4 bytes of a stack status are the state's tag.
Bytes with_last_tag(Bytes bytes, uint8_t tag) {
  // Needs at least 4 bytes. Sending tag 4 as the stack state gives "unknown state tag".
  bytes.replace(bytes.size() - 4, 4, Bytes("\0\0\0", 3) + static_cast<char>(tag));
  return bytes;
}

// reply_names({"a", "b"}) writes "b" last as a single byte. Overwriting that byte with 'a' leaves
// two entries named "a", which korrin refuses with "entry already exists".
Bytes duplicate_names() {
  Bytes bytes = reply_names({"a", "b"});
  bytes.back() = 'a';  // entries go out in the order given: "b" is the last byte
  return bytes;
}

// Announces 0x0100 = 256 bytes, then zeroes the 8-byte size. korrin rejects a size of 0 as
// "illegal value for natural number".
Bytes object_of_size_zero() {
  Bytes bytes = object("x", 0x0100);
  bytes.replace(bytes.size() - 8, 8, Bytes(8, '\0'));  // size is the last member
  return bytes;
}

// out and err are the exact expected standard output and standard error. script builds the
// server's side only when a test runs.
struct MalformedCase {
  const char* label;
  std::function<Script()> script;
  std::string out;
  std::string err;
};

// Lets gtest print a failing case by its label.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

// In place of the reply.
std::function<Script()> as_reply(const std::function<void(Script&)>& send) {
  // The lambda holds its own copy of send, so it outlives the argument. The script first expects
  // korrin's request frame, then send's frames stand in for the reply.
  return [send] {
    Script script = Script().expect_frame();
    send(script);
    return script;
  };
}

// status_first decides whether an idle stack status comes before the frames from send.
Script after_upgrade(const std::function<void(Script&)>& send, bool status_first) {
  Script script = Script().expect_frame().send_frame(reply_upgrade());
  if (status_first) script.send_frame(stack_status(StackState::idle));
  send(script);
  return script;
}

// Objects while korrin waits for the first stack status.
std::function<Script()> while_waiting(const std::function<void(Script&)>& send) {
  return [send] { return after_upgrade(send, false); };
}

// Objects after the first stack status, while the connection handles what arrives.
std::function<Script()> while_listening(const std::function<void(Script&)>& send) {
  return [send] { return after_upgrade(send, true); };
}

const std::string kIdle = "\033[35mStack is idle.\033[0m\n";
// After the status the shell prompts once (its input is empty); what follows arrives after it.
const std::string kIdlePrompt = kIdle + "\033[1;32m\033[31m$\033[0m ";

// The last two cases close in the middle of an announced object: 1500 of 5000 bytes, or 10 of 1ull
// << 40 = 1099511627776. korrin prints the object's header line first, then its own close message,
// not terminated().
const MalformedCase kCases[] = {
    {"ReplyWithWrongFingerprint", as_reply([](Script& s) { s.send_frame(with_byte(reply_empty(), 0, 'X')); }), "",
     terminated("fingerprint mismatch in binary data")},
    {"ReplyOfTheOtherProtocol", as_reply([](Script& s) { s.send_frame(stack_status(StackState::idle)); }), "",
     terminated("fingerprint mismatch in binary data")},
    {"ReplyShorterThanAFingerprint", as_reply([](Script& s) { s.send_frame(reply_empty().substr(0, 63)); }), "",
     terminated("end of instream while reading fingerprint")},
    {"TruncatedReply", as_reply([](Script& s) { s.send_frame(without_last_byte(reply_names({"alpha"}))); }), "",
     terminated("end of instream while parsing text")},
    {"ReplyWithTrailingByte", as_reply([](Script& s) { s.send_frame(reply_empty() + Bytes(1, '\0')); }), "",
     terminated("end of stream not reached")},
    {"ReplyWithUnknownTag", as_reply([](Script& s) { s.send_frame(with_root_tag(reply_upgrade(), 3)); }), "",
     terminated("unknown state tag in binary data")},
    {"ReplyWithDuplicateStackNames", as_reply([](Script& s) { s.send_frame(duplicate_names()); }), "",
     terminated("entry already exists: 'a' at path "
                "''vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names''")},
    {"FrameHeaderAbove65535", as_reply([](Script& s) { s.send_header(65536); }), "", terminated("Message too long")},
    {"FrameHeaderOfZero", as_reply([](Script& s) { s.send_header(0); }), "", terminated("Protocol error")},
    {"CloseBeforeTheReply", as_reply([](Script& s) { s.close(); }), "", terminated("end-of-stream")},
    {"CloseInsideAFrame", as_reply([](Script& s) { s.send_header(100).send_raw("0123456789").close(); }), "",
     terminated("Input/output error")},
    {"ObjectWithWrongFingerprint", while_waiting([](Script& s) { s.send_frame(with_byte(end_of_objects(), 5, 'X')); }),
     "", terminated("fingerprint mismatch in binary data")},
    {"TruncatedObject", while_waiting([](Script& s) { s.send_frame(without_last_byte(stack_status(StackState::idle))); }),
     "", terminated("end of instream while parsing size")},
    {"ObjectWithUnknownRootTag", while_waiting([](Script& s) { s.send_frame(with_root_tag(end_of_objects(), 3)); }),
     "", terminated("unknown state tag in binary data")},
    {"ObjectWithUnknownStackState",
     while_waiting([](Script& s) { s.send_frame(with_last_tag(stack_status(StackState::idle), 4)); }), "",
     terminated("unknown state tag in binary data")},
    {"ObjectOfSizeZero", while_waiting([](Script& s) { s.send_frame(object_of_size_zero()); }), "",
     terminated("illegal value for natural number")},
    {"CloseWhileWaitingForTheStack", while_waiting([](Script& s) { s.close(); }), "", terminated("end-of-stream")},
    {"ObjectWithTrailingByteAfterTheStatus",
     while_listening([](Script& s) { s.send_frame(end_of_objects() + Bytes(1, '\1')); }), kIdlePrompt,
     terminated("end of stream not reached")},
    {"FrameHeaderAbove65535AfterTheStatus", while_listening([](Script& s) { s.send_header(0x7FFFFFFF); }), kIdlePrompt,
     terminated("Message too long")},
    {"CloseDuringObjectBytes",
     while_waiting([](Script& s) { s.send_frame(object("dump", 5000)).send_raw(Bytes(1500, 'x')).close(); }),
     "<object(dump)[5000]>\n", "Error: unexpected connection close!\n"},
    {"CloseDuringObjectBytesAfterTheStatus",
     while_listening([](Script& s) { s.send_frame(object("dump", 1ull << 40)).send_raw(Bytes(10, 'x')).close(); }),
     kIdlePrompt + "<object(dump)[1099511627776]>\n", "Error: unexpected connection close!\n"},
};

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// Every case runs "select web", so korrin's first request and its upgrade reply follow the same
// path.
TEST_P(MalformedTest, EndsWithItsMessageAndStatusOne) {
  const MalformedCase& c = GetParam();
  Session session = run_session({c.script()}, {"select", "web"});
  // When the process did not exit normally, the streamed status is reported as the signal that
  // ended it.
  ASSERT_TRUE(session.process.exited) << "ended by signal " << session.process.status;
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, c.out);
  EXPECT_EQ(session.process.err, c.err);
}

// Labels become test names, so each label must be unique and made only of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Korrin, MalformedTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
