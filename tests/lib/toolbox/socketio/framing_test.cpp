// Message framing: the collectors fed by hand over a socketpair, pulling chunks, the blocking
// read, queuing outbound messages, and the trace lines.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framing_harness.h"
#include "socketio_test_util.h"

namespace {

using namespace SocketASync;
using namespace std::string_literals;
using socketio_test::Capture;
using socketio_test::chunk;
using socketio_test::chunk_header;
using socketio_test::end_mark;
using socketio_test::expect_error;
using socketio_test::Harness;
using socketio_test::PairConnection;
using socketio_test::read_chunks;
using socketio_test::run_in_child;

using Chunks = std::vector<std::string>;

// The error text the layer throws when the peer's end of the stream closes while a message is
// still being read. The delivery tests and the blocking-read tests both check for it.
const char connection_lost[] = "Connection lost when reading a message";

class FramingTest : public ::testing::Test {
 protected:
  // A blocking read that never returns gets SIGALRM after 120 seconds. By default that signal ends
  // the process, so the run fails instead of hanging. TearDown cancels the alarm.
  void SetUp() override { alarm(120); }
  void TearDown() override { alarm(0); }
};

// Counts bytes in use by glibc's mallinfo2. uordblks covers ordinary allocated chunks and hblkhd
// covers mmap'd regions, so one very large allocation shows up as well.
size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// ---- Zero-terminated collecting -------------------------------------------------------------

TEST_F(FramingTest, ZeroTerminatedBatchesDeliverEachCompleteMessageInOrder) {
  struct Case {
    std::vector<std::string> batches;
    std::vector<std::string> messages;
    std::string waiting;  // the start of the next message, still collected
  };
  // Traced: "ab\0cd\0e" delivers ab and cd and keeps "e", then "f\0" completes "ef". Two lone
  // zeros give two empty messages. Bytes with no zero are never delivered and gather across
  // batches ("abcde"). The bytes after the last zero wait in the collector.
  const Case cases[] = {
      {{"ab\0cd\0e"s, "f\0"s}, {"ab", "cd", "ef"}, ""},
      {{"\0\0"s}, {"", ""}, ""},
      {{"abc"s, "de"s}, {}, "abcde"},
      {{"a\0b"s}, {"a"}, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batches[0]);
    Harness h(Encoding::zero_terminated);
    for (const std::string& batch : c.batches) h.pair.feed(batch);
    EXPECT_EQ(h.recorder.messages, c.messages);
    // The encoder's collected buffer holds the start of the unfinished message.
    const Buffer& collected = h.zero_terminated()->collected;
    EXPECT_EQ(std::string(collected.get_unmanaged_array(), collected.length()), c.waiting);
  }
}

TEST_F(FramingTest, ZeroTerminatedMessagesSurviveAnySplitOfTheirBytes) {
  const std::vector<std::string> messages = {"hello", "", "a", std::string(300, 'x'), "end"};
  std::string wire;
  for (const std::string& message : messages) wire += message + '\0';

  // The cut runs from 0 to the size itself, so an empty first batch and an empty second batch both
  // occur. The wire is 6+1+2+301+4 = 314 bytes, giving 315 splits.
  for (size_t cut = 0; cut <= wire.size(); ++cut) {
    Harness h(Encoding::zero_terminated);
    h.pair.feed(wire.substr(0, cut));
    h.pair.feed(wire.substr(cut));
    ASSERT_EQ(h.recorder.messages, messages) << "cut at " << cut;
  }
  // The fixed seed makes the batch sizes repeatable. Each batch is 1 to 40 bytes, and substr
  // clamps the last batch to what remains.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Harness h(Encoding::zero_terminated);
    for (size_t at = 0; at < wire.size();) {
      size_t batch = 1 + random() % 40;
      h.pair.feed(wire.substr(at, batch));
      at += batch;
    }
    ASSERT_EQ(h.recorder.messages, messages) << "round " << round;
  }
}

TEST_F(FramingTest, ZeroTerminatedCollectorIsEmptiedFullyAfterEachMessage) {
  // The recorder stores each message before on_buffer runs, so messages are still recorded whole.
  Harness h(Encoding::zero_terminated);
  // A callback that takes part of its message moves the buffer's read offset.
  h.recorder.on_buffer = [](Buffer* message) { message->consume(message->length() / 2); };
  h.pair.feed("abcd\0efg\0"s);
  EXPECT_EQ(h.recorder.messages, (std::vector<std::string>{"abcd", "efg"}));
  const Buffer& collected = h.zero_terminated()->collected;
  // After each message the collector must be reset completely: no bytes, no read offset left by
  // the callback, and no storage kept.
  EXPECT_EQ(collected.length(), 0u);
  EXPECT_EQ(collected.consumed(), 0u);
  EXPECT_EQ(collected.capacity(), 0u);
}

TEST_F(FramingTest, ZeroTerminatedCallbackThatThrowsLeavesNothingInFrontOfTheNextMessage) {
  struct Case {
    std::string batch;
    bool closing;  // bytes after the refused message were lost with the exception
  };
  // Alone, the refused message leaves the connection open and "good" still arrives. If more bytes,
  // whole or partial, shared its batch, those bytes are lost with the exception, so the connection
  // is marked closing and later bytes deliver nothing.
  const Case cases[] = {{"bad\0"s, false}, {"bad\0next\0"s, true}, {"bad\0ne"s, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    Harness h(Encoding::zero_terminated);
    h.recorder.on_buffer = [](Buffer* message) {
      if (std::string(message->get_unmanaged_array(), message->length()) == "bad") {
        throw Error(Error::invalid_state, "refused");
      }
    };
    // feed lets the callback's exception through to the caller.
    EXPECT_THROW(h.pair.feed(c.batch), Error);
    EXPECT_EQ(h.zero_terminated()->collected.length(), 0u);
    EXPECT_EQ(h.connection()->closing, c.closing);
    h.pair.feed("good\0"s);
    std::vector<std::string> expected = {"bad"};
    if (!c.closing) expected.push_back("good");
    EXPECT_EQ(h.recorder.messages, expected);
  }
}

TEST_F(FramingTest, ZeroTerminatedMessageBeyondTheLimitEndsTheConnection) {
  const std::string batch(4096, 'a');
  // Feeds 4096-byte batches until the count reaches receive_limit. No zero byte is sent, so
  // everything stays in the collector.
  auto feed_limit = [&](Harness& h) {
    for (uint32_t fed = 0; fed < Encoding::receive_limit; fed += batch.size()) h.pair.feed(batch);
  };
  {
    Harness h(Encoding::zero_terminated);
    feed_limit(h);
    // A message of exactly receive_limit bytes is still delivered.
    h.pair.feed("\0"s);
    ASSERT_EQ(h.recorder.messages.size(), 1u);
    EXPECT_EQ(h.recorder.messages[0].size(), Encoding::receive_limit);
    EXPECT_FALSE(h.connection()->closing);
  }
  {
    Harness h(Encoding::zero_terminated);
    feed_limit(h);
    Capture err(stderr);
    // One more byte passes the limit. The layer reports on stderr, marks the connection closing
    // and frees the collected storage. Nothing fed afterwards becomes a message, not even "ok" in
    // the same batch.
    h.pair.feed("a\0ok\0"s);
    EXPECT_EQ(err.text(), "Message on 'pair' is beyond the limit of 16777216 bytes!\n");
    EXPECT_TRUE(h.connection()->closing);
    EXPECT_EQ(h.zero_terminated()->collected.capacity(), 0u);
    h.pair.feed("later\0"s);
    EXPECT_TRUE(h.recorder.messages.empty());
  }
}

// ---- Chunked collecting and pulling ---------------------------------------------------------

TEST_F(FramingTest, ChunkedDeliveryStartsOnceTheFirstChunkIsComplete) {
  Harness h(Encoding::chunked);
  std::vector<uint32_t> results;
  std::string payload;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    char room[3];
    results.push_back(inbound->recv_chunk(nullptr, 0));
    results.push_back(inbound->recv_chunk(room, 2));  // too small: the chunk stays queued
    results.push_back(inbound->recv_chunk(room, 3));
    payload.assign(room, 3);
    results.push_back(inbound->recv_chunk(nullptr, 0));
  };
  // Two bytes are only half of the 4-byte header, so no delivery can start.
  h.pair.feed("\0\0"s);
  EXPECT_EQ(h.recorder.deliveries, 0);
  // Completes the header for 3 bytes, the payload "abc" and the empty end mark.
  h.pair.feed("\0\3abc\0\0\0\0"s);
  EXPECT_EQ(h.recorder.deliveries, 1);
  // recv_chunk with no room returns the waiting chunk's size without taking it. With too small a
  // room it still returns 3 and leaves the chunk queued. With enough room it copies and returns 3.
  // At the end mark it returns 0.
  EXPECT_EQ(results, (std::vector<uint32_t>{3, 3, 3, 0}));
  EXPECT_EQ(payload, "abc");
  // After the delivery ends, the encoder is back at its start: no ready chunks, not streaming, and
  // waiting for a fresh header with no header bytes counted.
  Encoding::Chunked::Encoder* encoder = h.chunked();
  EXPECT_EQ(encoder->ready, nullptr);
  EXPECT_FALSE(encoder->streaming);
  EXPECT_TRUE(encoder->want_header);
  EXPECT_EQ(encoder->header_count, 0u);
}

TEST_F(FramingTest, ChunkedMessagesSurviveAnySplitOfTheirBytes) {
  const std::vector<Chunks> messages = {{"hello", std::string(300, 'y'), "x"}, {"second"}};
  std::string wire;
  for (const Chunks& message : messages) {
    for (const std::string& payload : message) wire += chunk(payload);
    wire += end_mark();
  }
  for (size_t cut = 0; cut <= wire.size(); ++cut) {
    Harness h(Encoding::chunked);
    // The first part comes from the loop; a delivery pulls the rest from the socket itself.
    h.pair.peer.write_all(wire.substr(cut));
    h.pair.feed(wire.substr(0, cut));
    // With the whole wire in one batch, both messages are delivered inside that single feed.
    if (cut == wire.size()) {
      EXPECT_EQ(h.recorder.deliveries, 2) << "both messages of one batch in one call";
    }
    // pump feeds whatever no delivery pulled. At cut 0, that is the whole wire.
    h.pair.pump();
    ASSERT_EQ(h.recorder.chunked, messages) << "cut at " << cut;
  }
}

TEST_F(FramingTest, ChunksLeftByACallbackStartTheNextDeliveryAtOnce) {
  Harness h(Encoding::chunked);
  std::vector<Chunks> seen;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    seen.emplace_back();
    if (seen.size() == 1) {
      // The first call gives the size to allocate and the second call copies the chunk. This
      // delivery returns before the end mark.
      std::string payload(inbound->recv_chunk(nullptr, 0), '\0');
      inbound->recv_chunk(payload.data(), static_cast<uint32_t>(payload.size()));
      seen.back().push_back(payload);
      return;
    }
    read_chunks(inbound, &seen.back());
  };
  // The test expects b and c, which the first delivery left behind, to go to a second delivery
  // within the same feed. That delivery reads them up to the one end mark.
  h.pair.feed(chunk("a") + chunk("b") + chunk("c") + end_mark());
  EXPECT_EQ(seen, (std::vector<Chunks>{{"a"}, {"b", "c"}}));
}

TEST_F(FramingTest, ADeliveryThatTakesNoChunkWaitsForTheNextBatch) {
  Harness h(Encoding::chunked);
  bool take = false;
  // Until take is set, each delivery returns without reading. Its chunks stay queued, and every
  // batch that completes a chunk starts a new delivery.
  h.recorder.on_inbound = [&](Message::Inbound* inbound) {
    if (!take) return;
    h.recorder.chunked.emplace_back();
    read_chunks(inbound, &h.recorder.chunked.back());
  };
  h.pair.feed(chunk("a") + end_mark());
  EXPECT_EQ(h.recorder.deliveries, 1);
  h.pair.feed(chunk("b"));
  EXPECT_EQ(h.recorder.deliveries, 2);
  take = true;
  // Now the delivery finds "a" and its end mark from the first batch, and the following delivery
  // finds "b".
  h.pair.feed(end_mark());
  EXPECT_EQ(h.recorder.chunked, (std::vector<Chunks>{{"a"}, {"b"}}));
}

TEST_F(FramingTest, RecvChunkOutsideADeliveryReportsAndReadsNothing) {
  Harness h(Encoding::chunked);
  h.pair.peer.write_all(chunk("abc"));
  // This inbound is built by hand and is not part of a delivery, so the encoder is not streaming.
  Message::Inbound inbound;
  inbound.connection = h.connection();
  Capture err(stderr);
  EXPECT_EQ(inbound.recv_chunk(nullptr, 0), 0u);
  EXPECT_EQ(err.text(), "Receive chunk called, but we are not a stream!\n");
  char left[16];
  // All 7 bytes (4 of header, 3 of payload) are still in the socket, so the refused call read
  // nothing.
  EXPECT_EQ(recv(h.connection()->fd, left, sizeof left, MSG_DONTWAIT), 7);
}

TEST_F(FramingTest, RecvChunkWithoutChunkedFramingReadsThePlainBytes) {
  for (uint32_t framing : {Encoding::none, Encoding::zero_terminated}) {
    SCOPED_TRACE(framing);
    Harness h(framing);
    h.pair.peer.write_all("a\0b"s);
    Message::Inbound inbound;
    inbound.connection = h.connection();
    char room[16];
    // Without chunked framing, recv_chunk reads the bytes as they are, embedded zero bytes
    // included.
    uint32_t count = inbound.recv_chunk(room, sizeof room);
    EXPECT_EQ(std::string(room, count), "a\0b"s);
    // Asking for nothing reads nothing and is no end of stream.
    EXPECT_EQ(inbound.recv_chunk(room, 0), 0u);
    EXPECT_FALSE(h.connection()->closing);
  }
  Harness h(Encoding::none);
  // Encoding 3 is a framing kind recv_chunk does not handle, so it throws unknown_encoding.
  h.connection()->encoding = 3;
  Message::Inbound inbound;
  inbound.connection = h.connection();
  expect_error([&] { inbound.recv_chunk(nullptr, 0); }, Error::unknown_encoding,
               "Socket has an unknown encoding\n");
}

TEST_F(FramingTest, PeerClosingDuringADeliveryEndsItWithConnectionLost) {
  Harness h(Encoding::chunked);
  Chunks got;
  h.recorder.on_inbound = [&](Message::Inbound* inbound) { read_chunks(inbound, &got); };
  // The peer is closed before the batch arrives. read_chunks takes "abc" and then waits for the
  // end mark, but its blocking read finds the stream ended.
  h.pair.peer.close();
  expect_error([&] { h.pair.feed(chunk("abc")); }, Error::io_failure, connection_lost);
  // The chunk pulled before the failure stays visible. The connection is closing and the delivery
  // has ended.
  EXPECT_EQ(got, Chunks{"abc"});
  EXPECT_TRUE(h.connection()->closing);
  EXPECT_FALSE(h.chunked()->streaming);
}

TEST_F(FramingTest, ChunkedCallbackThatThrowsEndsTheDeliveryAndTheConnection) {
  Harness h(Encoding::chunked);
  h.recorder.on_inbound = [](Message::Inbound*) { throw Error(Error::invalid_state, "refused"); };
  // The callback refuses the first message. The second message in the same batch is never
  // delivered, and later batches deliver nothing because the connection is closing.
  EXPECT_THROW(h.pair.feed(chunk("a") + end_mark() + chunk("b") + end_mark()), Error);
  EXPECT_EQ(h.recorder.deliveries, 1);
  EXPECT_FALSE(h.chunked()->streaming);
  EXPECT_TRUE(h.connection()->closing);
  h.pair.feed(chunk("c") + end_mark());
  EXPECT_EQ(h.recorder.deliveries, 1);
}

TEST_F(FramingTest, ChunkHeaderBeyondTheLimitEndsTheConnectionWithoutAllocating) {
  struct Case {
    uint32_t size;
    bool refused;
  };
  // The two refused sizes, all ones and one past the limit, are compared with one header
  // announcing exactly the limit.
  const Case cases[] = {
      {0xFFFFFFFFu, true}, {Encoding::receive_limit + 1, true}, {Encoding::receive_limit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Harness h(Encoding::chunked);
    size_t before = heap_in_use();
    Capture err(stderr);
    // The message in front of the header is whole and is still delivered.
    h.pair.feed(chunk("ok") + end_mark() + chunk_header(c.size) + "tail");
    std::string text = err.text();
    EXPECT_EQ(h.recorder.chunked, std::vector<Chunks>{{"ok"}});
    EXPECT_EQ(h.connection()->closing, c.refused);
    if (c.refused) {
      EXPECT_EQ(text, "Chunk of " + std::to_string(c.size) +
                          " bytes on 'pair' is beyond the limit of 16777216 bytes!\n");
      // A refused header must not allocate its announced size. Heap growth stays under 1 MiB.
      EXPECT_LT(heap_in_use(), before + 1024 * 1024);
      h.pair.feed(chunk("more") + end_mark());
      EXPECT_EQ(h.recorder.deliveries, 1);
    } else {
      EXPECT_EQ(text, "");
      // An accepted header moves the encoder on to the payload. The current chunk carries the
      // announced size, while "tail" is far from filling it.
      EXPECT_FALSE(h.chunked()->want_header);
      EXPECT_EQ(h.chunked()->current->size, c.size);
    }
  }
}

// ---- The blocking read ----------------------------------------------------------------------

TEST_F(FramingTest, BlockingReadWaitsForBytesThatArriveLater) {
  Harness h(Encoding::none);
  // The writer sends after 50 ms, so recv_blocked has to wait for data instead of returning what
  // is there at once.
  std::thread writer([&] {
    usleep(50000);
    h.pair.peer.write_all("late");
  });
  char room[16];
  uint32_t count = recv_blocked(h.connection(), room, sizeof room);
  writer.join();
  EXPECT_EQ(std::string(room, count), "late");
}

TEST_F(FramingTest, BlockingReadFailures) {
  struct Case {
    const char* what;
    std::function<void(PairConnection&)> arrange;
    const char* text;
    bool closing;
  };
  // A time-out fails without closing the connection. A closed peer fails with connection_lost and
  // marks the connection closing.
  const Case cases[] = {
      {"time-out", [](PairConnection& pair) { pair.connection->timeout = 1; },
       "Timeout expired while waiting for blocking socket read", false},
      {"peer closed", [](PairConnection& pair) { pair.peer.close(); }, connection_lost, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h(Encoding::none);
    c.arrange(h.pair);
    char room[16];
    expect_error([&] { recv_blocked(h.connection(), room, sizeof room); }, Error::io_failure, c.text);
    EXPECT_EQ(h.connection()->closing, c.closing);
  }
}

TEST_F(FramingTest, BlockingReadOfNothingMakesNoSystemCall) {
  // Not even on a descriptor that would fail.
  Connection connection;
  connection.fd = -1;
  // A read of zero bytes returns 0 before touching the descriptor, so fd -1 causes no error and no
  // close.
  EXPECT_EQ(recv_blocked(&connection, nullptr, 0), 0u);
  EXPECT_FALSE(connection.closing);
}

TEST_F(FramingTest, BlockingReadFailureIsReportedAndThrownWithTheSystemText) {
  int pipe_ends[2];
  // A pipe's read end is not a socket, so recv on it fails with ENOTSOCK.
  ASSERT_EQ(pipe(pipe_ends), 0);
  Connection connection;
  connection.fd = pipe_ends[0];
  connection.name = "pipe";
  Capture err(stderr);
  char room[16];
  expect_error([&] { recv_blocked(&connection, room, sizeof room); }, Error::io_failure,
               strerror(ENOTSOCK));
  // The report is followed by a state dump: the connection name, send queue length 0, no receiver,
  // not closing, and no encoding.
  EXPECT_EQ(err.text(), "Socket error[recv_blocked]: "s + strerror(ENOTSOCK) +
                            "\n"
                            "State dump: pipe\n"
                            "  Sending 0\n"
                            "  Has no receiver\n"
                            "  Is not marked closed\n"
                            "  Has no encoding\n");
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// ---- Sending --------------------------------------------------------------------------------

TEST_F(FramingTest, OutboundMessagesQueueOneBlockPerChunkAndTheEndMarkOfTheirFraming) {
  struct Case {
    const char* what;
    uint32_t framing;
    bool closing;
    std::vector<std::string> sends;
    std::vector<std::string> blocks;
  };
  // Chunked: each non-empty send becomes one block with its big-endian length, an empty send adds
  // none, and finalize adds the end mark. Zero-terminated appends a lone zero block. No framing
  // queues only the payloads. Unknown framing 7 and a closing connection queue nothing.
  const Case cases[] = {
      {"chunked", Encoding::chunked, false, {"abc"}, {"\0\0\0\3abc"s, "\0\0\0\0"s}},
      {"chunked, empty send", Encoding::chunked, false, {"ab", "", "c"},
       {chunk("ab"), chunk("c"), end_mark()}},
      {"zero-terminated", Encoding::zero_terminated, false, {"abc"}, {"abc", "\0"s}},
      {"no framing", Encoding::none, false, {"abc", "de"}, {"abc", "de"}},
      {"unknown framing", 7, false, {"abc"}, {}},
      {"closing", Encoding::chunked, true, {"abc"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PairConnection pair;
    // Sending reads only the framing kind, not the receive state.
    pair.connection->encoding = c.framing;
    pair.connection->closing = c.closing;
    Message::Outbound* outbound = Message::create_outbound(pair.connection);
    for (const std::string& bytes : c.sends) {
      outbound->send_chunk(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Message::finalize_outbound(outbound);
    EXPECT_EQ(pair.queued(), c.blocks);
    // Put back to none before the pair is freed, because no encoder of the tested framing was ever
    // created.
    pair.connection->encoding = Encoding::none;
  }
}

// ---- Trace lines ----------------------------------------------------------------------------

TEST(FramingTraceTest, TraceLinesNameTheConnection) {
  // Runs in a child with the switch set to TRACE. The first harness is scoped, so its connection
  // is gone before the chunked one is made.
  auto child = run_in_child("TRACE", [] {
    {
      Harness h(Encoding::zero_terminated, "zt");
      h.pair.feed("ab\0"s);
    }
    Harness h(Encoding::chunked, "ch");
    h.pair.feed(chunk("x") + end_mark());
    Message::Outbound* outbound = Message::create_outbound(h.connection());
    outbound->send_chunk("y", 1);
    Message::finalize_outbound(outbound);
  });
  EXPECT_EQ(child.status, 0) << child.err;
  // The lines are expected in this order, each in its ANSI colour. The collected line carries the
  // message length, 2 for "ab".
  EXPECT_EQ(child.out,
            " --- Socket IO tracing enabled ---\n"
            "\x1b[32mCollected message on 'zt' [2].\n\x1b[0m"
            "\x1b[33mConnection 'ch' new chunked message.\n\x1b[0m"
            "\x1b[36mCreating inbound message on 'ch'.\n\x1b[0m"
            "\x1b[36mFinalized inbound message on 'ch'.\n\x1b[0m"
            "\x1b[36mCreating outbound message on 'ch'.\n\x1b[0m"
            "\x1b[36mFinalized outbound message on 'ch'.\n\x1b[0m");
  EXPECT_EQ(child.err, "");
}

}  // namespace
