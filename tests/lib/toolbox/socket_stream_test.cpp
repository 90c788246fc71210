#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "socket_test_support.h"
#include "toolbox/socket.h"

namespace {

using socket_test::be32;
using socket_test::closed_socket;
using socket_test::Kind;
using socket_test::Pair;
using socket_test::pending;
using socket_test::read_exactly;
using socket_test::write_all;

// Two connected local stream sockets adopted through socket_load.
struct Link {
  Link() : near(closed_socket()), far(closed_socket()) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(socket_load(fds[0], &near), 0);
    EXPECT_EQ(socket_load(fds[1], &far), 0);
  }
  ~Link() {
    socket_close(&near);
    socket_close(&far);
  }
  socket_t near;
  socket_t far;
};

void end_stream(ostream_t* stream) {
  if (stream->finalize != nullptr) stream->finalize(stream);
  free(stream);
}

void end_stream(istream_t* stream) {
  if (stream->finalize != nullptr) stream->finalize(stream);
  free(stream);
}

uint64_t write_text(ostream_t* stream, const std::string& text) {
  return stream->write_len(stream, text.data(), text.size());
}

std::string pattern(size_t length, int seed = 0) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + (i + seed) % 26);
  return bytes;
}

// ---- Writers ---------------------------------------------------------------------------------

struct WireCase {
  const char* name;
  std::vector<std::string> writes;
  size_t sent_before_finalize;  // what full buffers pushed out during the writes
  std::string wire;             // everything on the wire after finalize
};

TEST(ChunkedWriter, OneChunkPerWriteAndTheEndMark) {
  const std::string big = pattern(10000);
  const WireCase cases[] = {
      {"three bytes", {"abc"}, 0, be32(3) + "abc" + be32(0)},
      {"two writes", {"ab", "cd"}, 0, be32(2) + "ab" + be32(2) + "cd" + be32(0)},
      {"empty writes add nothing", {"", "x", ""}, 0, be32(1) + "x" + be32(0)},
      {"nothing at all", {}, 0, be32(0)},
      {"10000 bytes", {big}, 8192, be32(10000) + big + be32(0)},
      // 4093 bytes wait; the next header does not fit, so they leave first.
      {"header never squeezed", {pattern(4089), "z"}, 4093,
       be32(4089) + pattern(4089) + be32(1) + "z" + be32(0)},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    ostream_t* writer = socket_ostream_chunked(&link.near);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(link.near.writer, writer);
    for (const std::string& write : c.writes) EXPECT_EQ(write_text(writer, write), write.size());
    EXPECT_EQ(pending(link.far.fd), c.sent_before_finalize);
    end_stream(writer);
    EXPECT_EQ(link.near.writer, nullptr);
    EXPECT_EQ(read_exactly(link.far.fd, c.wire.size()), c.wire);
    EXPECT_EQ(pending(link.far.fd), 0u);
  }
}

TEST(ZeroTerminatedWriter, BytesThenOneZero) {
  Link link;
  ostream_t* writer = socket_ostream_zeroterm(&link.near);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(write_text(writer, "abc"), 3u);
  std::string big = pattern(5000);
  EXPECT_EQ(write_text(writer, big), big.size());
  end_stream(writer);
  EXPECT_EQ(read_exactly(link.far.fd, 5004), "abc" + big + std::string(1, '\0'));
}

TEST(ZeroTerminatedWriter, RefusesDataHoldingAZeroByte) {
  Link link;
  ostream_t* writer = socket_ostream_zeroterm(&link.near);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(write_text(writer, "ab"), 2u);
  EXPECT_EQ(write_text(writer, std::string("c\0d", 3)), 0u);
  EXPECT_STREQ(socket_strerror(&link.near), strerror(EINVAL));
  end_stream(writer);
  EXPECT_EQ(read_exactly(link.far.fd, 3), std::string("ab\0", 3));
  EXPECT_EQ(pending(link.far.fd), 0u);
}

TEST(SocketStreams, OneReaderAndOneWriterPerSocket) {
  Link link;
  ostream_t* first = socket_ostream_chunked(&link.near);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(socket_ostream_chunked(&link.near), nullptr);
  EXPECT_EQ(socket_ostream_zeroterm(&link.near), nullptr);
  end_stream(first);
  ostream_t* second = socket_ostream_zeroterm(&link.near);
  ASSERT_NE(second, nullptr);
  end_stream(second);

  write_all(link.near.fd, be32(0) + be32(0));
  istream_t* reader = socket_istream_chunked(&link.far);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(link.far.reader, reader);
  EXPECT_EQ(reader->seek_pos, nullptr);
  EXPECT_EQ(socket_istream_chunked(&link.far), nullptr);
  end_stream(reader);
  EXPECT_EQ(link.far.reader, nullptr);
  reader = socket_istream_chunked(&link.far);
  ASSERT_NE(reader, nullptr);
  end_stream(reader);
}

TEST(SocketStreams, WritersOnAClosedOrDeadSocketReportIt) {
  Link link;
  ostream_t* chunked = socket_ostream_chunked(&link.near);
  ostream_t* zeroterm = socket_ostream_zeroterm(&link.far);
  ASSERT_NE(chunked, nullptr);
  ASSERT_NE(zeroterm, nullptr);
  socket_close(&link.near);

  // Small writes only fill the buffer; the failure shows when it must go out.
  EXPECT_EQ(write_text(chunked, "abc"), 3u);
  EXPECT_EQ(write_text(chunked, pattern(5000)), 0u);
  EXPECT_STREQ(socket_strerror(&link.near), strerror(EINVAL));
  end_stream(chunked);

  // The peer is gone: no SIGPIPE ends the process, and the failure is reported.
  link.far.error = nullptr;
  EXPECT_EQ(write_text(zeroterm, pattern(5000)), 0u);
  EXPECT_STREQ(socket_strerror(&link.far), strerror(EPIPE));
  end_stream(zeroterm);
  EXPECT_EQ(link.far.writer, nullptr);
}

// Bytes whose send failed are never counted as written, also when the write's last byte is the
// one that fills the buffer; what full buffers sent earlier does count.
TEST(ZeroTerminatedWriter, FailedSendToADeadPeerIsNotCounted) {
  struct Case {
    const char* name;
    size_t waiting;  // bytes an earlier write left in the buffer
    size_t length;   // the write that meets the dead peer
    uint64_t count;  // what it reports
  };
  const Case cases[] = {
      {"fills the buffer exactly", 0, 4096, 0},
      {"last byte fills the buffer", 3, 4093, 0},
      {"longer than the buffer", 100, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    ostream_t* writer = socket_ostream_zeroterm(&link.near);
    ASSERT_NE(writer, nullptr);
    if (c.waiting > 0) {
      EXPECT_EQ(write_text(writer, pattern(c.waiting)), c.waiting);
    }
    socket_close(&link.far);
    EXPECT_EQ(write_text(writer, pattern(c.length)), c.count);
    EXPECT_STREQ(socket_strerror(&link.near), strerror(EPIPE));
    end_stream(writer);
  }

  // A full buffer that went out while the peer was alive counts; the one that failed does not.
  Link link;
  ostream_t* writer = socket_ostream_zeroterm(&link.near);
  ASSERT_NE(writer, nullptr);
  std::thread reader([&] {
    EXPECT_EQ(read_exactly(link.far.fd, 4096), pattern(4096));
    socket_close(&link.far);
  });
  int buffer = 4608;  // the system's least: the second buffer cannot wait in the socket
  ASSERT_EQ(setsockopt(link.near.fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer), 0);
  uint64_t written = write_text(writer, pattern(8 * 4096 + 200));
  reader.join();
  EXPECT_GE(written, 4096u);
  EXPECT_LT(written, 8 * 4096u);
  end_stream(writer);
}

// Bytes 1 to 255 in no short period, so a stretch sent twice cannot pass for the original.
std::string noise(size_t length) {
  std::string bytes(length, '\0');
  uint32_t state = 12345;
  for (size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(1 + (state >> 16) % 255);
  }
  return bytes;
}

void set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  ASSERT_NE(flags, -1);
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  ASSERT_EQ(fcntl(fd, F_SETFL, flags), 0);
}

// A caller on a non-blocking socket that resumes each write from the count it reports must put
// every byte on the wire exactly once: what a write leaves uncounted is never sent later, and
// what earlier writes were told was written still goes out.
TEST(SocketWriters, ResumingFromEachShortCountSendsEveryByteOnce) {
  struct Case {
    const char* name;
    ostream_t* (*open)(socket_t*);
    bool chunked;
    Kind kind;
    std::vector<size_t> writes;  // sizes used in turn
  };
  const std::vector<size_t> any_size = {1, 100, 4095, 4096, 4097, 10000, 65536};
  // A chunk that a failed send cuts leaves the stream out of step whatever the count says. A
  // local stream socket takes the writer's 4096-byte send whole or not at all, and a chunk of at
  // most 4092 bytes meets only one such send, so these writes are never cut.
  const std::vector<size_t> uncut_chunks = {1, 100, 3000, 4092, 4089, 7};
  const Case cases[] = {
      {"zero-terminated over tcp", socket_ostream_zeroterm, false, Kind::tcp, any_size},
      {"zero-terminated over unix", socket_ostream_zeroterm, false, Kind::unix_path, any_size},
      {"chunked over unix", socket_ostream_chunked, true, Kind::unix_path, uncut_chunks},
  };
  const std::string data = noise(3 << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair(c.kind);
    int room = 8192;  // the writer meets a full socket often
    ASSERT_EQ(setsockopt(pair.client.fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    set_blocking(pair.client.fd, false);
    ostream_t* writer = c.open(&pair.client);
    ASSERT_NE(writer, nullptr);

    // The peer starts reading only once the socket is full, so the first short count is sure.
    std::string received;
    std::thread peer;
    auto read_all = [&] {
      char buffer[512];
      ssize_t count;
      while ((count = recv(pair.server.fd, buffer, sizeof buffer, 0)) > 0) {
        received.append(buffer, static_cast<size_t>(count));
      }
    };
    std::string expected;
    size_t offset = 0;
    size_t turn = 0;
    int short_counts = 0;
    while (offset < data.size()) {
      size_t asked = std::min(c.writes[turn++ % c.writes.size()], data.size() - offset);
      uint64_t count = writer->write_len(writer, data.data() + offset, asked);
      if (count > asked) {
        ADD_FAILURE() << "count " << count << " above " << asked;
        break;
      }
      if (c.chunked && count > 0) expected += be32(static_cast<uint32_t>(count));
      expected.append(data, offset, count);
      offset += count;
      if (count == asked) continue;
      ++short_counts;
      if (c.chunked) {
        EXPECT_EQ(count, 0u);
      }
      std::string text = socket_strerror(&pair.client);
      if (text != strerror(EAGAIN)) {
        ADD_FAILURE() << text;
        break;
      }
      if (!peer.joinable()) peer = std::thread(read_all);
      pollfd ready = {pair.client.fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    }
    if (!peer.joinable()) peer = std::thread(read_all);
    set_blocking(pair.client.fd, true);
    end_stream(writer);
    expected += c.chunked ? be32(0) : std::string(1, '\0');
    shutdown(pair.client.fd, SHUT_WR);
    peer.join();

    EXPECT_GT(short_counts, 0) << "the socket never filled";
    EXPECT_EQ(offset, data.size());
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
  }
}

// ---- Reader ----------------------------------------------------------------------------------

TEST(ChunkedReader, EmptyStreamEndsAtOnce) {
  Link link;
  write_all(link.near.fd, be32(0) + "next");
  istream_t* reader = socket_istream_chunked(&link.far);
  ASSERT_NE(reader, nullptr);
  char buffer[8];
  EXPECT_EQ(reader->read_len(reader, buffer, sizeof buffer), 0u);
  end_stream(reader);
  EXPECT_EQ(read_exactly(link.far.fd, 4), "next") << "the reader took more than its stream";
}

TEST(ChunkedReader, ChunkBoundariesDoNotShow) {
  Link link;
  write_all(link.near.fd, be32(3) + "abc" + be32(4) + "defg" + be32(0));
  istream_t* reader = socket_istream_chunked(&link.far);
  ASSERT_NE(reader, nullptr);
  char buffer[5];
  ASSERT_EQ(reader->read_len(reader, buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_EQ(reader->read_len(reader, buffer, 0), 0u);
  ASSERT_EQ(reader->read_len(reader, buffer, 5), 2u);
  EXPECT_EQ(std::string(buffer, 2), "fg");
  EXPECT_EQ(reader->read_len(reader, buffer, 5), 0u);
  EXPECT_TRUE(socket_is_alive(&link.far));
  end_stream(reader);
}

TEST(ChunkedReader, LongMessageOverManyChunksFromTheWriter) {
  Link link;
  std::string message;
  std::vector<size_t> sizes;
  for (size_t size : {1, 4095, 4096, 4097, 10000, 3, 70000, 2}) {
    for (int repeat = 0; repeat < 5; ++repeat) sizes.push_back(size);
  }
  for (size_t i = 0; i < sizes.size(); ++i) message += pattern(sizes[i], static_cast<int>(i));
  std::thread peer([&] {
    ostream_t* writer = socket_ostream_chunked(&link.near);
    size_t offset = 0;
    for (size_t size : sizes) {
      EXPECT_EQ(writer->write_len(writer, message.data() + offset, size), size);
      offset += size;
    }
    end_stream(writer);
  });
  istream_t* reader = socket_istream_chunked(&link.far);
  ASSERT_NE(reader, nullptr);
  std::string got;
  char buffer[777];
  uint64_t count;
  while ((count = reader->read_len(reader, buffer, sizeof buffer)) > 0) got.append(buffer, count);
  peer.join();
  end_stream(reader);
  EXPECT_EQ(got.size(), message.size());
  EXPECT_TRUE(got == message);
}

TEST(ChunkedReader, PeerThatStopsInsideAChunk) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string delivered;
  };
  const Case cases[] = {
      {"half a chunk", be32(2) + "ab" + be32(6) + "cde", "abcde"},
      {"a 4 GiB chunk announced", be32(0xFFFFFFFF) + "xyz", "xyz"},
      {"inside a chunk header", be32(2) + "ab" + std::string("\0\0", 2), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    write_all(link.near.fd, c.bytes);
    socket_close(&link.near);
    istream_t* reader = socket_istream_chunked(&link.far);
    ASSERT_NE(reader, nullptr);
    std::vector<char> buffer(64);
    uint64_t count = reader->read_len(reader, buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), count), c.delivered);
    EXPECT_STREQ(socket_strerror(&link.far), strerror(ENOTCONN));
    EXPECT_FALSE(socket_is_alive(&link.far));
    EXPECT_EQ(reader->read_len(reader, buffer.data(), buffer.size()), 0u);
    EXPECT_STREQ(socket_strerror(&link.far), strerror(EINVAL));
    end_stream(reader);
  }
}

TEST(ChunkedReader, NoReaderWithoutAFirstHeader) {
  Link link;
  write_all(link.near.fd, std::string("\0\0", 2));
  socket_close(&link.near);
  EXPECT_EQ(socket_istream_chunked(&link.far), nullptr);
  EXPECT_STREQ(socket_strerror(&link.far), strerror(ENOTCONN));
  EXPECT_EQ(link.far.reader, nullptr);
  EXPECT_EQ(socket_istream_chunked(&link.far), nullptr);
  EXPECT_STREQ(socket_strerror(&link.far), strerror(EINVAL));
}

// ---- Relay -----------------------------------------------------------------------------------

TEST(ChunkedRelay, CopiesOneStreamExactly) {
  Link in;
  Link out;
  const std::string stream = be32(2) + "ab" + be32(0);
  write_all(in.near.fd, stream + "after");
  ASSERT_EQ(socket_stream_attach_chunked(&in.far, &out.near), 0);
  EXPECT_EQ(read_exactly(out.far.fd, stream.size()), stream);
  EXPECT_EQ(pending(out.far.fd), 0u);
  EXPECT_EQ(read_exactly(in.far.fd, 5), "after");
}

TEST(ChunkedRelay, WriterRelayReaderChain) {
  Link in;
  Link out;
  std::string message = pattern(10000) + pattern(5, 3) + pattern(70000, 7);
  std::thread writer_side([&] {
    ostream_t* writer = socket_ostream_chunked(&in.near);
    EXPECT_EQ(writer->write_len(writer, message.data(), 10000), 10000u);
    EXPECT_EQ(writer->write_len(writer, message.data() + 10000, 5), 5u);
    EXPECT_EQ(writer->write_len(writer, message.data() + 10005, 70000), 70000u);
    end_stream(writer);
  });
  std::thread relay_side([&] { EXPECT_EQ(socket_stream_attach_chunked(&in.far, &out.near), 0); });
  istream_t* reader = socket_istream_chunked(&out.far);
  ASSERT_NE(reader, nullptr);
  std::string got;
  char buffer[4096];
  uint64_t count;
  while ((count = reader->read_len(reader, buffer, sizeof buffer)) > 0) got.append(buffer, count);
  writer_side.join();
  relay_side.join();
  end_stream(reader);
  EXPECT_TRUE(got == message);
  EXPECT_EQ(in.far.reader, nullptr);
  EXPECT_EQ(out.near.writer, nullptr);
}

TEST(ChunkedRelay, FailuresNameTheSocketThatFailed) {
  {
    Link in;
    Link out;
    write_all(in.near.fd, be32(10) + "abc");
    socket_close(&in.near);
    EXPECT_EQ(socket_stream_attach_chunked(&in.far, &out.near), -1);
    EXPECT_STREQ(socket_strerror(&in.far), strerror(ENOTCONN));
    EXPECT_EQ(out.near.error, nullptr);
  }
  {
    Link in;
    Link out;
    write_all(in.near.fd, be32(3) + "abc" + be32(0));
    socket_close(&out.near);
    EXPECT_EQ(socket_stream_attach_chunked(&in.far, &out.near), -1);
    EXPECT_STREQ(socket_strerror(&out.near), strerror(EINVAL));
    EXPECT_EQ(in.far.error, nullptr);
  }
}

}  // namespace
