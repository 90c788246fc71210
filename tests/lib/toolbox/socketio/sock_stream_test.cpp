// The socket-message streams: an input stream over an inbound message of the chunked framing,
// an output stream that sends an outbound message as chunks.
#include <unistd.h>

#include <string>
#include <vector>

#include "toolbox/instream_imp.h"
#include "toolbox/outstream_imp.h"

#include "codec/test_codec.h"
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"

#include "framing_harness.h"
#include "socketio_test_util.h"

namespace {

using namespace SocketASync;
using namespace std::string_literals;
using socketio_test::Capture;
using socketio_test::chunk;
using socketio_test::end_mark;
using socketio_test::expect_error;
using socketio_test::Harness;
using socketio_test::read_chunks;

using Chunks = std::vector<std::string>;

// Each test gets a 60-second alarm, so a blocked feed or read ends the process instead of hanging;
// TearDown disarms it.
class SockStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { alarm(60); }
  void TearDown() override { alarm(0); }
};

// ---- Output ---------------------------------------------------------------------------------

TEST_F(SockStreamTest, OutputStreamThatWroteNothingSendsNothing) {
  // A stream that never wrote sends nothing: finalize leaves outbound null, and the dropped
  // stream's destructor queues neither an empty chunk nor an end mark.
  Harness h(Encoding::chunked);
  {
    OutstreamSockImpl finalized(h.connection());
    finalized.finalize();
    EXPECT_EQ(finalized.outbound, nullptr);
    OutstreamSockImpl dropped(h.connection());
  }
  EXPECT_TRUE(h.pair.queued().empty());
}

TEST_F(SockStreamTest, OutputStreamSendsWhatItHoldsAsChunksAndEndsAtFinalize) {
  const std::string ten = "0123456789";
  {
    Harness h(Encoding::chunked);
    OutstreamSockImpl stream(h.connection());
    stream.stream().write_len(ten.data(), ten.size());
    // The ten bytes stay in the stream's block; finalize sends them as one chunk followed by the
    // end mark.
    EXPECT_TRUE(h.pair.queued().empty()) << "nothing leaves before the block is full";
    stream.finalize();
    EXPECT_EQ(h.pair.queued(), (Chunks{chunk(ten), end_mark()}));
  }
  {
    // The block goes out as one chunk when the byte after it arrives.
    Harness h(Encoding::chunked);
    // Exactly kOutstreamBlockSize bytes fill the block without sending it; the '!' written next
    // pushes the full block out as one chunk, and finalize sends '!' as a second chunk plus the
    // end mark.
    const std::string block(kOutstreamBlockSize, 'b');
    OutstreamSockImpl stream(h.connection());
    stream.stream().write_len(block.data(), block.size());
    stream.stream().write("!");
    EXPECT_EQ(h.pair.queued(), Chunks{chunk(block)});
    stream.finalize();
    EXPECT_EQ(h.pair.queued(), (Chunks{chunk(block), chunk("!"), end_mark()}));
  }
  {
    // Without finalize the pending bytes still go, but the message stays unended.
    Harness h(Encoding::chunked);
    {
      OutstreamSockImpl stream(h.connection());
      stream.stream().write(ten.c_str());
    }
    // The destructor alone sent the ten bytes as a chunk, with no end mark.
    EXPECT_EQ(h.pair.queued(), Chunks{chunk(ten)});
  }
  {
    // Zero-terminated framing sends the bytes raw and ends the message with one NUL byte instead
    // of an end mark.
    Harness h(Encoding::zero_terminated);
    OutstreamSockImpl stream(h.connection());
    stream.stream().write("abc");
    stream.finalize();
    EXPECT_EQ(h.pair.queued(), (Chunks{"abc", "\0"s}));
  }
}

// ---- Input ----------------------------------------------------------------------------------

TEST_F(SockStreamTest, InputStreamReadsAcrossChunksAndStopsAtTheEndOfItsMessage) {
  // Two messages arrive in one feed; the first delivery reads through the stream, and later
  // deliveries record their chunks so the test can show the first read left the next message
  // whole.
  Harness h(Encoding::chunked);
  std::vector<std::string> steps;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    if (h.recorder.deliveries > 1) {
      h.recorder.chunked.emplace_back();
      read_chunks(inbound, &h.recorder.chunked.back());
      return;
    }
    InstreamSockImpl impl(inbound);
    Instream stream = impl.stream();
    char room[8];
    // Eight bytes span all of "abcde" and three of "fghij", so available_bytes reports the 2 left
    // in the current chunk.
    EXPECT_TRUE(stream.read_len(room, 8));
    EXPECT_EQ(std::string(room, 8), "abcdefgh");
    EXPECT_EQ(stream.available_bytes(), 2u);
    EXPECT_TRUE(stream.read_len(room, 2));
    EXPECT_EQ(std::string(room, 2), "ij");
    // The message holds 10 bytes, so the next read fails rather than reaching into "next", and
    // read_block reports -1 at the end.
    EXPECT_FALSE(stream.read_len(room, 1));
    // At the end it stays there; the next message is not touched.
    EXPECT_EQ(impl.read_block(room, 1), -1);
    EXPECT_EQ(stream.available_bytes(), 0u);
  };
  h.pair.feed(chunk("abcde") + chunk("fghij") + end_mark() + chunk("next") + end_mark());
  EXPECT_EQ(h.recorder.deliveries, 2);
  EXPECT_EQ(h.recorder.chunked, std::vector<Chunks>{{"next"}});
}

TEST_F(SockStreamTest, ProtocolObjectDecodesStraightFromTheInputStream) {
  namespace O = Quorvel::Nstack_management_protocol_object;
  const std::string encoded = O::encode_stack_management_protocol_object([](O::Write::Cstack_management_protocol_object root) {
    root.setto_info__type().setto_status__type().setto_stack__source().setto_running__state();
  });
  Harness h(Encoding::chunked);
  std::string decoded;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    InstreamSockImpl impl(inbound);
    O::ManagedCstack_management_protocol_object owner;
    // The decoder pulls its fields through the stream as it needs them, without the message being
    // gathered first.
    O::load_bin__stack_management_protocol_object(owner.as_writeable(), impl.stream());
    owner.finalize();
    // Each cast throws unless the decoded tree holds exactly that variant.
    owner.as_readable().to_info__type().to_status__type().to_stack__source().to_running__state();
    decoded = "running";
  };
  // The message arrives split over chunks that do not follow its fields.
  h.pair.feed(chunk(encoded.substr(0, 30)) + chunk(encoded.substr(30, 37)) + chunk(encoded.substr(67)) +
              end_mark());
  EXPECT_EQ(h.recorder.deliveries, 1);
  EXPECT_EQ(decoded, "running");
}

TEST_F(SockStreamTest, InputStreamReadTakesTheWholeMessage) {
  Harness h(Encoding::chunked);
  std::string whole;
  std::string again;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    InstreamSockImpl impl(inbound);
    // read(true, nullptr) gathers the whole message into impl.buffer; its length counts a trailing
    // NUL, so "hello world" gives 12.
    const char* text = impl.stream().read(true, nullptr);
    whole.assign(text, impl.buffer.length());
    // A Buffer taken from the drained stream is empty, so read consumed the message up to its end.
    Buffer rest(false, impl.stream());
    again.assign(rest.get_unmanaged_array(), rest.length());
  };
  // The rest of the message is still on its way when the delivery starts.
  h.pair.peer.write_all(chunk("world") + end_mark());
  h.pair.feed(chunk("hello") + chunk(" "));
  EXPECT_EQ(whole, "hello world\0"s);
  EXPECT_EQ(again, "");
}

TEST_F(SockStreamTest, InputStreamFailures) {
  {
    Harness h(Encoding::chunked);
    h.recorder.on_inbound = [&](Message::Inbound* inbound) {
      InstreamSockImpl impl(inbound);
      char room[10];
      impl.stream().read_len(room, sizeof room);
    };
    // With the peer closed, asking for 10 bytes from a 3-byte chunk that has no end mark hits the
    // end of the connection and raises io_failure.
    h.pair.peer.close();
    expect_error([&] { h.pair.feed(chunk("abc")); }, Error::io_failure,
                 "Connection lost when reading a message");
  }
  {
    // Without the chunked framing there is no telling where the message ends.
    Harness h(Encoding::zero_terminated);
    h.pair.peer.write_all("abc"s);
    // A hand-built inbound on a zero-terminated connection makes read_len raise unknown_encoding.
    Message::Inbound inbound;
    inbound.connection = h.connection();
    InstreamSockImpl impl(&inbound);
    char room[3];
    expect_error([&] { impl.stream().read_len(room, sizeof room); }, Error::unknown_encoding,
                 "Socket has an unknown encoding\n");
  }
  {
    Harness h(Encoding::chunked);
    Message::Inbound inbound;
    inbound.connection = h.connection();
    InstreamSockImpl impl(&inbound);
    char room[3];
    Capture err(stderr);
    // On a chunked connection the same hand-built inbound makes read_len return false and print to
    // stderr instead of throwing.
    EXPECT_FALSE(impl.stream().read_len(room, sizeof room));
    EXPECT_EQ(err.text(), "Receive chunk called, but we are not a stream!\n");
  }
}

}  // namespace
