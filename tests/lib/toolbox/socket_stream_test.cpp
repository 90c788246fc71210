#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "send_cut.h"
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
// what earlier writes were told was written still goes out. A chunked write counts all or
// nothing, so its chunks stay whole wherever the socket cuts a send.
TEST(SocketWriters, ResumingFromEachShortCountSendsEveryByteOnce) {
  struct Case {
    const char* name;
    ostream_t* (*open)(socket_t*);
    bool chunked;
    Kind kind;
    std::vector<size_t> writes;  // sizes used in turn
  };
  const std::vector<size_t> any_size = {1, 100, 4095, 4096, 4097, 10000, 65536};
  const Case cases[] = {
      {"zero-terminated over tcp", socket_ostream_zeroterm, false, Kind::tcp, any_size},
      {"zero-terminated over unix", socket_ostream_zeroterm, false, Kind::unix_path, any_size},
      {"chunked over tcp", socket_ostream_chunked, true, Kind::tcp, any_size},
      {"chunked over unix", socket_ostream_chunked, true, Kind::unix_path, any_size},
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

// A peer's bytes taken apart as a chunked stream.
struct Parsed {
  std::vector<std::string> chunks;  // the whole chunks before the end mark
  bool ended = false;               // the end mark came
  size_t after_end = 0;             // bytes after the end mark
};

Parsed parse_chunks(const std::string& wire) {
  Parsed parsed;
  size_t at = 0;
  while (wire.size() - at >= 4) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(wire[at + i]);
    at += 4;
    if (length == 0) {
      parsed.ended = true;
      parsed.after_end = wire.size() - at;
      break;
    }
    if (wire.size() - at < length) break;  // the stream stops inside a chunk
    parsed.chunks.push_back(wire.substr(at, length));
    at += length;
  }
  return parsed;
}

// Everything the peer receives until the writing side closes.
std::string drain(Link& link) {
  socket_close(&link.near);
  std::string wire;
  char buffer[4096];
  ssize_t count;
  while ((count = recv(link.far.fd, buffer, sizeof buffer, 0)) > 0) {
    wire.append(buffer, static_cast<size_t>(count));
  }
  return wire;
}

// A send that the socket cuts short and then refuses (EAGAIN), wherever it lands, leaves a
// stream that parses as chunks whatever the caller does next: a write of which any byte went out
// is taken whole and its rest waits for the next send; one of which nothing went out is dropped
// and may be repeated.
TEST(ChunkedWriter, ACutSendKeepsTheFraming) {
  struct Cut {
    const char* name;
    size_t earlier;  // a write that waits in the buffer first (0: none)
    size_t length;   // the write that meets the cut
    size_t allowed;  // bytes that go out, counted from the buffer's start
    bool taken;      // whether the write counts
  };
  // With an earlier write of 100 bytes, the write's header starts at byte 104.
  const Cut cuts[] = {
      {"nothing goes out", 100, 5000, 0, false},
      {"inside the earlier write", 100, 5000, 50, false},
      {"just before the chunk", 100, 5000, 104, false},
      {"a header that does not fit waits", 4090, 10, 7, false},
      {"inside the header, 1 byte", 100, 5000, 105, true},
      {"inside the header, 2 bytes", 100, 5000, 106, true},
      {"inside the header, 3 bytes", 100, 5000, 107, true},
      {"inside the header, nothing before", 0, 5000, 2, true},
      {"after the header", 100, 5000, 108, true},
      {"inside the data", 100, 5000, 162, true},
      {"before the chunk's last byte", 100, 3988, 4095, true},
      {"at the start of a later buffer", 0, 10000, 4096, true},
      {"inside a later buffer", 0, 10000, 4096 + 100, true},
  };
  enum class Next { finalize, repeat, another, cut_again, finalize_cut };
  struct Step {
    const char* name;
    Next next;
  };
  const Step steps[] = {
      {"finalize at once", Next::finalize},
      {"repeat a refused write, then finalize", Next::repeat},
      {"another write, then finalize", Next::another},
      {"the next write meets a cut too", Next::cut_again},
      {"finalize meets a cut", Next::finalize_cut},
  };
  for (const Cut& c : cuts) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(c.name) + ", " + step.name);
      Link link;
      ostream_t* writer = socket_ostream_chunked(&link.near);
      ASSERT_NE(writer, nullptr);
      std::vector<std::string> accepted;
      auto put = [&](const std::string& bytes) {
        uint64_t count = write_text(writer, bytes);
        EXPECT_TRUE(count == 0 || count == bytes.size()) << count;
        if (count == bytes.size()) accepted.push_back(bytes);
        return count;
      };
      if (c.earlier > 0) {
        ASSERT_EQ(put(pattern(c.earlier, 1)), c.earlier);
      }
      const std::string cut_write = pattern(c.length, 2);
      uint64_t count;
      {
        socket_test::SendCut cut(link.near.fd, c.allowed);
        count = put(cut_write);
        EXPECT_TRUE(cut.met());
      }
      EXPECT_EQ(count, c.taken ? c.length : 0u);
      EXPECT_STREQ(socket_strerror(&link.near), strerror(EAGAIN));

      const std::string next = pattern(5000, 3);
      switch (step.next) {
        case Next::finalize:
        case Next::finalize_cut:
          break;
        case Next::repeat:
          if (count == 0) {
            EXPECT_EQ(put(cut_write), c.length);
          }
          break;
        case Next::another:
          EXPECT_EQ(put(next), next.size());
          break;
        case Next::cut_again: {
          socket_test::SendCut cut(link.near.fd, 1);
          if (put(next) == 0) {
            EXPECT_EQ(put(next), next.size());
          }
          EXPECT_TRUE(cut.met());
          break;
        }
      }
      if (step.next == Next::finalize_cut) {
        socket_test::SendCut cut(link.near.fd, 1);
        end_stream(writer);
        EXPECT_TRUE(cut.met());
      } else {
        end_stream(writer);
      }

      Parsed parsed = parse_chunks(drain(link));
      if (step.next == Next::finalize_cut) {
        // Cut short, the stream must not read as complete; what did arrive is in order.
        EXPECT_FALSE(parsed.ended);
        EXPECT_LE(parsed.chunks.size(), accepted.size());
        accepted.resize(std::min(parsed.chunks.size(), accepted.size()));
      } else {
        EXPECT_TRUE(parsed.ended);
        EXPECT_EQ(parsed.after_end, 0u);
      }
      EXPECT_TRUE(parsed.chunks == accepted)
          << parsed.chunks.size() << " chunks for " << accepted.size() << " writes";
    }
  }
}

// A cut chunk whose rest cannot be copied is lost, and the writer sends nothing after it, so the
// peer meets a stream cut inside a chunk rather than misframed bytes. A child whose address
// space ends 64 MiB above what it uses cannot copy the rest of a 256 MiB write (not under
// AddressSanitizer, which needs a vast address space of its own).
TEST(ChunkedWriter, ACutChunkWithoutMemoryForItsRestEndsTheStream) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
  Link link;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const size_t length = 256u << 20;
    void* data = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) _exit(10);
    ostream_t* writer = socket_ostream_chunked(&link.near);
    FILE* statm = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || fscanf(statm, "%lu", &pages) != 1) _exit(11);
    fclose(statm);
    const rlim_t used = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    struct rlimit limit = {used + (64u << 20), used + (64u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
    {
      socket_test::SendCut cut(link.near.fd, 100);
      if (writer->write_len(writer, data, length) != 0) _exit(12);
    }
    if (strcmp(socket_strerror(&link.near), strerror(ENOMEM)) != 0) _exit(13);
    if (writer->write_len(writer, "abc", 3) != 0) _exit(14);
    end_stream(writer);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // 12: the write counted; 13: another failure text; 14: a later write was taken.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "child status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
  // The header and the first data bytes, and nothing after them.
  EXPECT_EQ(drain(link), be32(256u << 20) + std::string(96, '\0'));
#endif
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
