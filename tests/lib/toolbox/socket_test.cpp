/*
 * Exercises the socket library through its public calls: address builders, opening clients and
 * servers, length-prefixed frames over TCP and local stream sockets, raw transfers, passed
 * descriptors, datagrams and poll sets. Most tests build a connected Pair, drive one end through
 * the library and inspect the other end with plain system calls such as read_exactly and pending,
 * so the bytes on the wire are checked apart from the library's own receive path. Failures are
 * read through socket_strerror: with nullptr it gives the process-wide slot that address builders,
 * socket_open and socket_load fill, and with a socket it gives that socket's own error. Signal
 * tests install a do-nothing SIGUSR1 handler and send the signal from a helper thread to interrupt
 * a blocking call midway. Poll set tests read and set the set's count and entries directly and
 * free both by hand.
 */
#include "toolbox/socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "socket_test_support.h"
#include "support/probes.h"
#include "support/subprocess.h"

namespace {

using socket_test::be32;
using socket_test::closed_socket;
using socket_test::Kind;
using socket_test::Pair;
using socket_test::pending;
using socket_test::read_exactly;
using socket_test::write_all;

// The message lends bytes: the string must outlive it.
socket_msg_t message_of(const std::string& bytes) {
  // The length comes from size(), not strlen, so payloads that hold zero bytes are carried whole.
  return socket_msg_t{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}
socket_msg_t message_of(const char* text) {
  // The terminating NUL is not part of the message, so "hello" gives a five-byte message.
  return socket_msg_t{reinterpret_cast<const uint8_t*>(text), strlen(text)};
}

std::string text_of(const socket_msg_t& message) {
  // Copies the bytes out, so the result stays valid after a later receive reuses the socket's
  // buffer, as the back-to-back frame test shows can happen.
  return std::string(reinterpret_cast<const char*>(message.data), message.length);
}

std::string pattern(size_t length) {
  std::string bytes(length, '\0');
  // Byte i is (i*7+1) mod 256, for example 1, 8, 15 and, at i=37, 260 mod 256 = 4, so a dropped,
  // repeated or shifted chunk changes the bytes at its offset and fails the comparison.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  return bytes;
}

// F_GETFD reads the descriptor flags, where FD_CLOEXEC lives; blocking mode is a file status flag
// and is checked with F_GETFL instead.
bool has_cloexec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// ---- Addresses ------------------------------------------------------------------------------

struct InetCase {
  const char* host;
  const char* service;
  int expected_family;  // 0: the build fails
  int expected_code;    // resolver code of the failure text
};

TEST(SocketAddress, NumericHostsAndPortsOnly) {
  // Only numeric hosts and plain decimal ports from 0 to 65535 are accepted; a name such as
  // "localhost" fails as an unresolved host, while a service name, a sign, a trailing space or a
  // value past 65535 fails as a bad service.
  const InetCase cases[] = {
      {"127.0.0.1", "7000", AF_INET, 0},
      {"::1", "80", AF_INET6, 0},
      {"127.0.0.1", "0", AF_INET, 0},
      {"127.0.0.1", "65535", AF_INET, 0},
      {"localhost", "7000", 0, EAI_NONAME},
      {"127.0.0.1", "", 0, EAI_SERVICE},
      {"127.0.0.1", "65536", 0, EAI_SERVICE},
      {"127.0.0.1", "99999", 0, EAI_SERVICE},
      {"127.0.0.1", "-1", 0, EAI_SERVICE},
      {"127.0.0.1", "abc", 0, EAI_SERVICE},
      {"127.0.0.1", "http", 0, EAI_SERVICE},
      {"127.0.0.1", "70 ", 0, EAI_SERVICE},
  };
  for (const InetCase& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " / '" + c.service + "'");
    // Each case goes through both the TCP and the UDP builder, which are expected to parse hosts
    // and ports alike.
    for (auto build : {socket_address_tcp, socket_address_udp}) {
      socket_address_t address;
      int result = build(c.host, c.service, &address);
      if (c.expected_family == 0) {
        EXPECT_EQ(result, -1);
        // Even range checks made by the builder itself report resolver-style text, so the slot
        // must hold exactly gai_strerror of the expected code.
        EXPECT_STREQ(socket_strerror(nullptr), gai_strerror(c.expected_code));
        continue;
      }
      ASSERT_EQ(result, 0) << socket_strerror(nullptr);
      sockaddr_storage stored;
      // The bytes are copied into a sockaddr_storage, so the family can be read before knowing
      // which address struct they hold.
      memcpy(&stored, address.address, sizeof stored);
      EXPECT_EQ(stored.ss_family, c.expected_family);
      // The length must be the exact size of the struct for the family, not the size of the
      // storage.
      EXPECT_EQ(address.length, c.expected_family == AF_INET ? sizeof(sockaddr_in)
                                                             : sizeof(sockaddr_in6));
      uint16_t port = c.expected_family == AF_INET
                          ? reinterpret_cast<sockaddr_in*>(&stored)->sin_port
                          : reinterpret_cast<sockaddr_in6*>(&stored)->sin6_port;
      // The port is stored in network byte order: "7000" is 0x1B58, kept as bytes 0x1B 0x58, and
      // ntohs turns it back into 7000.
      EXPECT_EQ(ntohs(port), std::stoi(c.service));
    }
  }
}

TEST(SocketAddress, LocalPathLimits) {
  socket_address_t address;
  // 103 path bytes give a length of 105, the 2-byte family field plus the path with no terminator
  // counted.
  std::string path(103, 'p');
  ASSERT_EQ(socket_address_unix(path.c_str(), &address), 0);
  EXPECT_EQ(address.length, 105u);
  sockaddr_un local;
  memcpy(&local, address.address, sizeof local);
  EXPECT_EQ(local.sun_family, AF_UNIX);
  EXPECT_EQ(std::string(local.sun_path), path);

  // One more byte, 104 in all, is refused with ENAMETOOLONG, so 103 is the longest path accepted.
  path += 'p';
  EXPECT_EQ(socket_address_unix(path.c_str(), &address), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(ENAMETOOLONG));
  // An empty path is refused outright with EINVAL.
  EXPECT_EQ(socket_address_unix("", &address), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(EINVAL));
}

// ---- Opening ---------------------------------------------------------------------------------

TEST(SocketOpen, DatagramClientIsRefusedAndOutIsUntouched) {
  socket_address_t address;
  ASSERT_EQ(socket_address_udp("127.0.0.1", "0", &address), 0);
  socket_t out = closed_socket();
  // A marker value that no call here returns, so any write to out on failure would show.
  out.fd = 12345;
  // A UDP address opened with a zero second argument, as clients are opened elsewhere, fails with
  // EINVAL and leaves out unwritten.
  EXPECT_EQ(socket_open(&address, 0, 0, &out), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(EINVAL));
  EXPECT_EQ(out.fd, 12345);
}

TEST(SocketOpen, ConnectFailureGoesToTheProcessWideSlot) {
  test_support::TempDir dir;
  socket_address_t address;
  // The temporary directory has no file by that name, so the connect fails with ENOENT; since out
  // never held a socket, the text goes to the process-wide slot.
  ASSERT_EQ(socket_address_unix(dir.file("nobody").c_str(), &address), 0);
  socket_t out = closed_socket();
  EXPECT_EQ(socket_open(&address, 0, 1, &out), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(ENOENT));
  EXPECT_EQ(out.fd, -1);
}

TEST(SocketOpen, ServerSocketIsBlockingCloexecAndUnattached) {
  socket_address_t address;
  ASSERT_EQ(socket_address_tcp("127.0.0.1", "0", &address), 0);
  socket_t server = closed_socket();
  // Set in advance to show that a successful open does not reset the error field.
  server.error = "kept";
  ASSERT_EQ(socket_open(&address, 4, 1, &server), 0);
  EXPECT_EQ(server.domain, AF_INET);
  EXPECT_EQ(server.type, SOCK_STREAM);
  // UINT64_MAX marks a socket attached to no poll set; the poll set tests depend on this starting
  // value.
  EXPECT_EQ(server.poll_index, UINT64_MAX);
  EXPECT_EQ(server.reader, nullptr);
  EXPECT_EQ(server.writer, nullptr);
  EXPECT_STREQ(server.error, "kept");
  EXPECT_TRUE(has_cloexec(server.fd));
  // The server must come back blocking; O_NONBLOCK clear means accept waits.
  EXPECT_EQ(fcntl(server.fd, F_GETFL) & O_NONBLOCK, 0);
  socket_close(&server);
  EXPECT_EQ(server.fd, -1);
  socket_close(&server);  // a closed socket is left alone
}

TEST(SocketOpen, LocalServerReplacesOnlyAStaleSocketFile) {
  test_support::TempDir dir;
  std::string path = dir.file("s");
  socket_address_t address;
  ASSERT_EQ(socket_address_unix(path.c_str(), &address), 0);

  // A socket file left by an earlier run is replaced.
  socket_t first = closed_socket();
  // Closing the first server leaves its socket file behind, so the second open must see that
  // nothing listens there and replace the file.
  ASSERT_EQ(socket_open(&address, 1, 1, &first), 0);
  socket_close(&first);
  socket_t second = closed_socket();
  ASSERT_EQ(socket_open(&address, 1, 1, &second), 0) << socket_strerror(nullptr);

  // A live server keeps its address.
  socket_t third = closed_socket();
  // With the second server still listening, the open fails with EADDRINUSE, and the client connect
  // below shows the live server's file was not unlinked.
  EXPECT_EQ(socket_open(&address, 1, 1, &third), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(EADDRINUSE));
  socket_t client = closed_socket();
  EXPECT_EQ(socket_open(&address, 0, 1, &client), 0) << "the live server lost its file";
  socket_close(&client);
  socket_close(&second);

  // Another kind of file is never removed.
  std::string regular = dir.file("data");
  // A regular file at the path must also give EADDRINUSE, and its contents must survive the
  // attempt.
  test_support::write_file(regular, "keep me");
  socket_address_t regular_address;
  ASSERT_EQ(socket_address_unix(regular.c_str(), &regular_address), 0);
  // third is still closed after its failed open, so it can be reused here.
  EXPECT_EQ(socket_open(&regular_address, 1, 1, &third), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(EADDRINUSE));
  EXPECT_EQ(test_support::read_file(regular), "keep me");
}

// ---- Framed messages over both kinds of stream socket ---------------------------------------

class Framing : public ::testing::TestWithParam<Kind> {};

// Each Framing test runs once over TCP and once over a local path socket, named by kind_name.
INSTANTIATE_TEST_SUITE_P(Kinds, Framing, ::testing::Values(Kind::tcp, Kind::unix_path),
                         [](const auto& info) { return socket_test::kind_name(info.param); });

TEST_P(Framing, WireBytesAndRoundTrip) {
  Pair pair(GetParam());
  // A frame is a 4-byte big-endian length followed by the payload; the lengths cover one byte, a
  // middle size and the largest allowed.
  for (size_t length : {size_t{1}, size_t{300}, size_t{SOCKET_MSG_MAX_LENGTH}}) {
    SCOPED_TRACE(length);
    std::string payload = pattern(length);
    socket_msg_t message = message_of(payload);
    ASSERT_EQ(socket_msg_send(&pair.client, nullptr, &message), 0);
    // Reading from the server's descriptor bypasses the library: a 300-byte message must arrive as
    // 00 00 01 2C followed by the 300 pattern bytes.
    EXPECT_EQ(read_exactly(pair.server.fd, 4 + length), be32(static_cast<uint32_t>(length)) + payload);

    // The same frame is sent again so the library's own receive parses it.
    ASSERT_EQ(socket_msg_send(&pair.client, nullptr, &message), 0);
    socket_msg_t received = {nullptr, 0};
    ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &received), 0) << pair.server.error;
    EXPECT_EQ(text_of(received), payload);
  }
  EXPECT_EQ(read_exactly(pair.server.fd, 0), "");
}

TEST_P(Framing, EmptyAndOversizedMessagesAreRefusedBeforeSending) {
  Pair pair(GetParam());
  std::string big(SOCKET_MSG_MAX_LENGTH + 1, 'b');
  socket_msg_t empty = {nullptr, 0};
  socket_msg_t oversized = message_of(big);
  // An empty message is refused with EINVAL and one past the maximum with EMSGSIZE, both stored on
  // the client socket.
  EXPECT_EQ(socket_msg_send(&pair.client, nullptr, &empty), -1);
  EXPECT_STREQ(socket_strerror(&pair.client), strerror(EINVAL));
  EXPECT_EQ(socket_msg_send(&pair.client, nullptr, &oversized), -1);
  EXPECT_STREQ(socket_strerror(&pair.client), strerror(EMSGSIZE));
  // No bytes reached the peer, not even a length prefix, so the refusal comes before anything is
  // written.
  EXPECT_EQ(pending(pair.server.fd), 0u);
  // A refused send leaves the socket open for later sends.
  EXPECT_TRUE(socket_is_alive(&pair.client));
}

struct BadFrame {
  const char* name;
  std::string bytes;  // sent by the peer, which then closes
  int error_number;   // 0: the receive reports the closed peer
};

TEST_P(Framing, WhatAPeerMaySendInsteadOfAFrame) {
  // Announced lengths past the maximum give EMSGSIZE, so SOCKET_MSG_MAX_LENGTH lies below 70000; a
  // zero length gives EPROTO, since a sender never frames an empty message; a close partway
  // through a header or payload gives EIO; a close between frames is no error.
  const BadFrame cases[] = {
      {"closes between frames", "", 0},
      {"announces 70000 bytes", be32(70000) + std::string(100, 'x'), EMSGSIZE},
      {"announces 4 GiB", be32(0xFFFFFFFF), EMSGSIZE},
      {"announces 0 bytes", be32(0) + "abc", EPROTO},
      {"closes inside the length", std::string("\0\0", 2), EIO},
      {"closes inside the payload", be32(10) + "abc", EIO},
  };
  for (const BadFrame& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case, since each case closes the client.
    Pair pair(GetParam());
    write_all(pair.client.fd, c.bytes);
    socket_close(&pair.client);
    // Preset to a known five-byte message, so a failed receive can be seen to leave it unchanged.
    socket_msg_t received = {reinterpret_cast<const uint8_t*>("stale"), 5};
    int result = socket_msg_recv(&pair.server, nullptr, &received);
    if (c.error_number == 0) {
      ASSERT_EQ(result, 0);
      // A clean close returns success with a null, zero-length message, which is how a caller
      // tells end of stream apart from data.
      EXPECT_EQ(received.data, nullptr);
      EXPECT_EQ(received.length, 0u);
      EXPECT_FALSE(socket_is_alive(&pair.server));
      socket_close(&pair.server);
      // Once closed by socket_close, receiving fails with EINVAL like every other call on a closed
      // socket.
      EXPECT_EQ(socket_msg_recv(&pair.server, nullptr, &received), -1);
      EXPECT_STREQ(socket_strerror(&pair.server), strerror(EINVAL));
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_STREQ(socket_strerror(&pair.server), strerror(c.error_number));
      EXPECT_EQ(received.length, 5u) << "a failed receive leaves the message alone";
    }
  }
}

TEST_P(Framing, BackToBackFramesShareTheReceiveBuffer) {
  Pair pair(GetParam());
  // Both frames arrive in one write, 00 00 00 03 "one" then 00 00 00 05 "three", so the first
  // receive must stop at the frame edge and keep the rest for the next.
  write_all(pair.client.fd, be32(3) + "one" + be32(5) + "three");
  socket_msg_t first;
  socket_msg_t second;
  ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &first), 0);
  EXPECT_EQ(text_of(first), "one");
  ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &second), 0);
  EXPECT_EQ(text_of(second), "three");
  // Both results point into the same per-socket buffer, so the second receive overwrites the
  // first; text_of copied the first before that.
  EXPECT_EQ(first.data, second.data);
}

// Raw bytes follow a frame on the same stream; any bytes the frame receive read ahead must be
// handed back by raw receives first, or the raw data and the next frame's length would fall out of
// step.
TEST_P(Framing, RawBytesAfterAFrameStayInStep) {
  Pair pair(GetParam());
  std::string raw = pattern(5000);
  socket_msg_t message = message_of("announce");
  ASSERT_EQ(socket_msg_send(&pair.client, nullptr, &message), 0);
  uint64_t length = raw.size();
  // The length is in and out: bytes to send going in, bytes sent coming back.
  ASSERT_EQ(socket_raw_send(&pair.client, raw.data(), &length), 0);
  EXPECT_EQ(length, raw.size());
  ASSERT_EQ(socket_msg_send(&pair.client, nullptr, &message), 0);

  socket_msg_t received;
  ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &received), 0);
  EXPECT_EQ(text_of(received), "announce");
  std::string got;
  while (got.size() < raw.size()) {
    char buffer[1024];
    // Capped at what is still owed, so no raw receive asks for bytes of the next frame; 5000 bytes
    // take four reads of 1024 and one of 904.
    uint64_t room = std::min<uint64_t>(sizeof buffer, raw.size() - got.size());
    ASSERT_EQ(socket_raw_recv(&pair.server, buffer, &room), 0);
    // Zero would mean the peer closed, and the loop would otherwise spin forever.
    ASSERT_GT(room, 0u);
    got.append(buffer, room);
  }
  EXPECT_EQ(got, raw);
  ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &received), 0);
  EXPECT_EQ(text_of(received), "announce");
}

// Without MSG_NOSIGNAL the first failing send would end the test process with SIGPIPE.
TEST_P(Framing, SendingToAClosedPeerFailsWithItsText) {
  // Both the framed and the raw send path must report the failure rather than raise SIGPIPE.
  for (bool framed : {true, false}) {
    SCOPED_TRACE(framed ? "framed" : "raw");
    Pair pair(GetParam());
    socket_close(&pair.server);
    int result = 0;
    // A TCP peer may take the first send before its reset comes back.
    for (int attempt = 0; attempt < 1000 && result == 0; ++attempt) {
      if (framed) {
        socket_msg_t message = message_of("hello");
        result = socket_msg_send(&pair.client, nullptr, &message);
      } else {
        uint64_t length = 5;
        result = socket_raw_send(&pair.client, "hello", &length);
        if (result != 0) {
          // A failed raw send reports that no bytes were sent.
          EXPECT_EQ(length, 0u);
        }
      }
    }
    ASSERT_EQ(result, -1);
    std::string text = socket_strerror(&pair.client);
    // A local socket gives EPIPE, and TCP gives EPIPE or ECONNRESET depending on when the reset
    // arrives.
    EXPECT_TRUE(text == strerror(EPIPE) || text == strerror(ECONNRESET)) << text;
  }
}

TEST_P(Framing, RawReceiveOfNothingLeavesTheSocketOpen) {
  Pair pair(GetParam());
  uint64_t length = 0;
  // Asking for zero bytes returns at once with length 0 and must not be taken for a closed peer.
  ASSERT_EQ(socket_raw_recv(&pair.server, nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(socket_is_alive(&pair.server));

  socket_close(&pair.client);
  char buffer[8];
  length = sizeof buffer;
  // A real close also yields length 0, but now socket_is_alive turns false, which is what tells
  // the two cases apart.
  ASSERT_EQ(socket_raw_recv(&pair.server, buffer, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(socket_is_alive(&pair.server));
}

// Does nothing, so that SIGUSR1 only interrupts blocking calls instead of ending the process.
void ignore_signal(int) {}

// A caught signal (installed without SA_RESTART) can end a MSG_WAITALL read early.
TEST(FramedReceive, SignalsInsideAFrameDoNotCutIt) {
  test_support::CaughtSignal caught(SIGUSR1, ignore_signal);
  ASSERT_TRUE(caught.installed());

  Pair pair(Kind::unix_path);
  std::string payload = pattern(1000);
  // Taken on the main thread, so the peer signals the thread that is blocked in the receive.
  pthread_t receiver = pthread_self();
  std::thread peer([&] {
    // The header and one payload byte go first, so the receiver is past the length and waiting
    // inside the payload when the signals arrive.
    write_all(pair.client.fd, be32(1000) + payload.substr(0, 1));
    for (int i = 0; i < 3; ++i) {
      usleep(20000);
      pthread_kill(receiver, SIGUSR1);
    }
    // The payload arrives as 1, 499 and 500 bytes, 1000 in all, with signals between the parts.
    write_all(pair.client.fd, payload.substr(1, 499));
    for (int i = 0; i < 3; ++i) {
      usleep(20000);
      pthread_kill(receiver, SIGUSR1);
    }
    write_all(pair.client.fd, payload.substr(500));
  });
  socket_msg_t received = {nullptr, 0};
  int result = socket_msg_recv(&pair.server, nullptr, &received);
  // Joined before any assertion, so the thread never outlives pair.
  peer.join();
  ASSERT_EQ(result, 0) << socket_strerror(&pair.server);
  EXPECT_EQ(text_of(received), payload);
}

// A small send buffer and a reader that waits make the send block midway; a signal then ends
// that send call early, and the rest of the frame must still follow.
TEST(FramedSend, AFrameSentInPartsArrivesWhole) {
  test_support::CaughtSignal caught(SIGUSR1, ignore_signal);
  ASSERT_TRUE(caught.installed());

  Pair pair(Kind::unix_path);
  int small = 4608;
  // A small send buffer makes a full-sized frame block partway through the send.
  ASSERT_EQ(setsockopt(pair.client.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  const std::string payload = pattern(SOCKET_MSG_MAX_LENGTH);
  const size_t frame_length = payload.size() + 4;
  size_t arrived_before_signal = 0;
  std::string received;
  pthread_t sender = pthread_self();
  std::thread reader([&] {
    while (pending(pair.server.fd) == 0) usleep(1000);
    // Once the first bytes arrive, the reader waits further so the sender fills its buffer and
    // blocks.
    usleep(50000);
    // Must end up strictly between zero and the frame length, which proves the signal hit inside
    // the frame.
    arrived_before_signal = pending(pair.server.fd);
    pthread_kill(sender, SIGUSR1);
    // Gives the interrupted send call time to return and the library time to resume with the rest
    // of the frame.
    usleep(20000);
    while (received.size() < frame_length) {
      // Reads at most 1000 bytes at a time with short pauses, so the buffer stays full and the
      // sender keeps blocking.
      std::string piece = read_exactly(pair.server.fd, std::min<size_t>(1000, frame_length - received.size()));
      // An empty read means the stream ended, and breaking out keeps the thread from looping
      // forever.
      if (piece.empty()) break;
      received += piece;
      usleep(500);
    }
  });
  socket_msg_t message = message_of(payload);
  int result = socket_msg_send(&pair.client, nullptr, &message);
  reader.join();
  ASSERT_EQ(result, 0) << socket_strerror(&pair.client);
  EXPECT_GT(arrived_before_signal, 0u);
  EXPECT_LT(arrived_before_signal, frame_length);
  EXPECT_EQ(received.size(), frame_length);
  // EXPECT_TRUE compares without printing both long strings when the check fails.
  EXPECT_TRUE(received == be32(SOCKET_MSG_MAX_LENGTH) + payload);
}

TEST(ClosedSocket, TransfersAndQueriesFailWithEINVAL) {
  // Each operation is given a socket that was never opened and must fail with -1 and store EINVAL
  // on that socket; socket_peername returns a pointer, so nullptr is mapped to -1.
  const std::pair<const char*, std::function<int(socket_t*)>> operations[] = {
      {"accept", [](socket_t* s) { socket_t out = closed_socket(); return socket_accept(s, 0, &out); }},
      {"inherit", [](socket_t* s) { return socket_inherit(s, 1); }},
      {"peername", [](socket_t* s) { return socket_peername(s) == nullptr ? -1 : 0; }},
      {"msg_send",
       [](socket_t* s) {
         socket_msg_t message = message_of("x");
         return socket_msg_send(s, nullptr, &message);
       }},
      {"msg_recv",
       [](socket_t* s) {
         socket_msg_t message;
         return socket_msg_recv(s, nullptr, &message);
       }},
      {"raw_recv",
       [](socket_t* s) {
         char buffer[4];
         uint64_t length = sizeof buffer;
         return socket_raw_recv(s, buffer, &length);
       }},
      {"raw_send",
       [](socket_t* s) {
         uint64_t length = 1;
         return socket_raw_send(s, "x", &length);
       }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // A fresh socket for each operation, so an error left by an earlier case cannot satisfy the
    // check.
    socket_t closed = closed_socket();
    EXPECT_EQ(operation(&closed), -1);
    EXPECT_STREQ(socket_strerror(&closed), strerror(EINVAL));
  }
}

// ---- Passed descriptors ----------------------------------------------------------------------

TEST(PassedDescriptor, ArrivesWithTheFrameAndWorks) {
  // Descriptors travel as SCM_RIGHTS, which only local sockets carry, hence the path kind.
  Pair pair(Kind::unix_path);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  socket_t carried = closed_socket();
  // socket_load adopts ends[0], so closing carried closes it.
  ASSERT_EQ(socket_load(ends[0], &carried), 0);
  socket_msg_t message = message_of("take this");
  ASSERT_EQ(socket_msg_send_dup(&pair.client, nullptr, &message, &carried), 0);
  socket_close(&carried);  // the receiver's copy must not depend on the sender's

  socket_t passed = closed_socket();
  // Preset, so the result is seen to be written: 0 when a descriptor came with the frame and -1
  // when none did.
  int descriptor_result = 99;
  socket_msg_t received;
  ASSERT_EQ(socket_msg_recv_dup(&pair.server, nullptr, &received, &descriptor_result, &passed), 0);
  EXPECT_EQ(text_of(received), "take this");
  ASSERT_EQ(descriptor_result, 0);
  EXPECT_EQ(passed.domain, AF_UNIX);
  EXPECT_EQ(passed.type, SOCK_STREAM);
  EXPECT_EQ(passed.poll_index, UINT64_MAX);
  EXPECT_TRUE(has_cloexec(passed.fd));
  write_all(passed.fd, "ping");
  // Bytes written through the passed copy reach the other end of the original socketpair, so it is
  // the same socket.
  EXPECT_EQ(read_exactly(ends[1], 4), "ping");
  socket_close(&passed);
  close(ends[1]);

  // A frame without a descriptor.
  ASSERT_EQ(socket_msg_send(&pair.client, nullptr, &message), 0);
  passed = closed_socket();
  ASSERT_EQ(socket_msg_recv_dup(&pair.server, nullptr, &received, &descriptor_result, &passed), 0);
  // A frame with no descriptor still succeeds; only the descriptor result and the closed passed
  // socket show the difference.
  EXPECT_EQ(descriptor_result, -1);
  EXPECT_EQ(passed.fd, -1);
}

// Sends one frame that carries count descriptors of /dev/null.
void send_frame_with_descriptors(int fd, int count) {
  // A one-byte payload gives a five-byte frame; the descriptors ride on these bytes.
  std::string frame = be32(1) + "x";
  iovec piece = {frame.data(), frame.size()};
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) fds.push_back(open("/dev/null", O_RDONLY));
  // CMSG_SPACE sizes the control buffer with alignment padding for count ints, while CMSG_LEN
  // below gives the unpadded length the header must carry.
  std::vector<char> control(CMSG_SPACE(sizeof(int) * count));
  msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int) * count);
  memcpy(CMSG_DATA(rights), fds.data(), sizeof(int) * count);
  ASSERT_EQ(sendmsg(fd, &message, 0), static_cast<ssize_t>(frame.size()));
  // Only the sender's copies are closed; the ones in flight stay open inside the kernel until the
  // receiver takes them.
  for (int each : fds) close(each);
}

TEST(PassedDescriptor, ExtraOrUnwantedDescriptorsAreClosed) {
  Pair pair(Kind::unix_path);
  // With one to three descriptors on a frame, the receiver keeps at most one and must close the
  // rest.
  for (int count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    send_frame_with_descriptors(pair.client.fd, count);
    // Counted after sending and before receiving, so only descriptors the receive installs change
    // the count.
    int before = test_support::open_descriptors();
    socket_t passed = closed_socket();
    int descriptor_result = 99;
    socket_msg_t received;
    ASSERT_EQ(socket_msg_recv_dup(&pair.server, nullptr, &received, &descriptor_result, &passed),
              0);
    EXPECT_EQ(descriptor_result, 0);
    // Exactly one more descriptor stays open, the one kept in passed, even when two or three
    // arrived.
    EXPECT_EQ(test_support::open_descriptors(), before + 1);
    socket_close(&passed);

    send_frame_with_descriptors(pair.client.fd, count);
    // A plain receive wants no descriptor, so every one that arrives must be closed and the count
    // returns to its earlier value.
    ASSERT_EQ(socket_msg_recv(&pair.server, nullptr, &received), 0);
    EXPECT_EQ(text_of(received), "x");
    EXPECT_EQ(test_support::open_descriptors(), before);
  }
}

// ---- Datagrams -------------------------------------------------------------------------------

TEST(Datagram, LocalEndpointsExchangeFramesAndKnowTheSender) {
  // Both ends are bound to paths, so each can see and answer the other's address.
  test_support::TempDir dir;
  socket_address_t address_a;
  socket_address_t address_b;
  ASSERT_EQ(socket_address_unix(dir.file("a").c_str(), &address_a), 0);
  ASSERT_EQ(socket_address_unix(dir.file("b").c_str(), &address_b), 0);
  socket_t a = closed_socket();
  socket_t b = closed_socket();
  ASSERT_EQ(socket_open(&address_a, 1, 0, &a), 0) << socket_strerror(nullptr);
  ASSERT_EQ(socket_open(&address_b, 1, 0, &b), 0) << socket_strerror(nullptr);
  // A zero third argument gave datagram sockets here.
  EXPECT_EQ(a.type, SOCK_DGRAM);

  socket_msg_t message = message_of("datagram");
  // An unconnected datagram socket needs a destination, so no address gives EDESTADDRREQ.
  EXPECT_EQ(socket_msg_send(&a, nullptr, &message), -1);
  EXPECT_STREQ(socket_strerror(&a), strerror(EDESTADDRREQ));
  socket_address_t inet;
  ASSERT_EQ(socket_address_udp("::1", "9", &inet), 0);
  // An IPv6 destination on a local socket fails with EPFNOSUPPORT before anything is sent.
  EXPECT_EQ(socket_msg_send(&a, &inet, &message), -1);
  EXPECT_STREQ(socket_strerror(&a), strerror(EPFNOSUPPORT));

  ASSERT_EQ(socket_msg_send(&a, &address_b, &message), 0) << socket_strerror(&a);
  socket_address_t sender;
  socket_msg_t received;
  // sender is filled with a's bound path, so a reply can be addressed to it.
  ASSERT_EQ(socket_msg_recv(&b, &sender, &received), 0);
  EXPECT_EQ(text_of(received), "datagram");
  sockaddr_un from;
  memcpy(&from, sender.address, sizeof from);
  EXPECT_EQ(std::string(from.sun_path), dir.file("a"));

  // Raw datagrams, an empty one included: it is a message, not a closed peer.
  uint64_t length = 0;
  ASSERT_EQ(socket_raw_sendto(&b, &sender, "", &length), 0);
  length = 3;
  ASSERT_EQ(socket_raw_sendto(&b, &sender, "raw", &length), 0);
  EXPECT_EQ(length, 3u);
  char buffer[16];
  length = sizeof buffer;
  // Datagrams arrive in order; the empty one gives length 0 while the socket stays alive, unlike a
  // stream, where zero meant a closed peer.
  ASSERT_EQ(socket_raw_recvfrom(&a, &sender, buffer, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(socket_is_alive(&a));
  length = sizeof buffer;
  ASSERT_EQ(socket_raw_recvfrom(&a, &sender, buffer, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "raw");
  // The second receive overwrote sender with b's path.
  memcpy(&from, sender.address, sizeof from);
  EXPECT_EQ(std::string(from.sun_path), dir.file("b"));
  socket_close(&a);
  socket_close(&b);
}

TEST(Datagram, UdpOnLoopback) {
  socket_address_t any;
  // Port 0 lets the kernel choose, so local_address reads back the port b actually got.
  ASSERT_EQ(socket_address_udp("127.0.0.1", "0", &any), 0);
  socket_t a = closed_socket();
  socket_t b = closed_socket();
  ASSERT_EQ(socket_open(&any, 1, 0, &a), 0);
  ASSERT_EQ(socket_open(&any, 1, 0, &b), 0);
  socket_address_t to_b = socket_test::local_address(b.fd);
  std::string payload = pattern(1200);
  socket_msg_t message = message_of(payload);
  ASSERT_EQ(socket_msg_send(&a, &to_b, &message), 0);
  socket_msg_t received;
  // A null sender means the caller does not want the source address.
  ASSERT_EQ(socket_msg_recv(&b, nullptr, &received), 0);
  EXPECT_EQ(text_of(received), payload);
  socket_close(&a);
  socket_close(&b);
}

// ---- Other producers -------------------------------------------------------------------------

TEST(SocketLoad, AdoptsSocketsOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  socket_t out = closed_socket();
  // A pipe is refused with ENOTSOCK and -1 with EBADF; out stays closed both times.
  EXPECT_EQ(socket_load(fds[0], &out), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(ENOTSOCK));
  EXPECT_EQ(socket_load(-1, &out), -1);
  EXPECT_STREQ(socket_strerror(nullptr), strerror(EBADF));
  EXPECT_EQ(out.fd, -1);
  close(fds[0]);
  close(fds[1]);

  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    // The pair is made nonblocking, so adopting it must clear that flag and set close-on-exec.
    ASSERT_EQ(socketpair(AF_UNIX, type | SOCK_NONBLOCK, 0, fds), 0);
    ASSERT_EQ(socket_load(fds[0], &out), 0);
    EXPECT_EQ(out.fd, fds[0]);
    EXPECT_EQ(out.domain, AF_UNIX);
    // The reported type is the plain socket type, with no flag bits such as SOCK_NONBLOCK.
    EXPECT_EQ(out.type, type);
    EXPECT_EQ(fcntl(out.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(has_cloexec(out.fd));
    socket_close(&out);
    close(fds[1]);
  }
}

TEST(SocketDup, CopiesTheDescriptor) {
  Pair pair(Kind::tcp);
  socket_t copy = closed_socket();
  // The copy shares the connection, so bytes written through it reach the server.
  socket_dup(&pair.client, &copy);
  ASSERT_GE(copy.fd, 0);
  EXPECT_NE(copy.fd, pair.client.fd);
  EXPECT_EQ(copy.domain, pair.client.domain);
  EXPECT_EQ(copy.type, pair.client.type);
  EXPECT_TRUE(has_cloexec(copy.fd));
  write_all(copy.fd, "via copy");
  EXPECT_EQ(read_exactly(pair.server.fd, 8), "via copy");
  socket_close(&copy);

  socket_t closed = closed_socket();
  // A marker; duplicating a closed socket must overwrite it with -1.
  copy.fd = 7;
  socket_dup(&closed, &copy);
  EXPECT_EQ(copy.fd, -1);
}

TEST(SocketAccept, CloseListenerLeavesItClosed) {
  socket_address_t address;
  ASSERT_EQ(socket_address_tcp("127.0.0.1", "0", &address), 0);
  socket_t listener = closed_socket();
  ASSERT_EQ(socket_open(&address, 1, 1, &listener), 0);
  socket_address_t bound = socket_test::local_address(listener.fd);
  socket_t client = closed_socket();
  ASSERT_EQ(socket_open(&bound, 0, 1, &client), 0);
  socket_t accepted = closed_socket();
  // A nonzero second argument makes accept close the listener once it has taken the connection.
  ASSERT_EQ(socket_accept(&listener, 1, &accepted), 0);
  EXPECT_EQ(listener.fd, -1);
  EXPECT_TRUE(has_cloexec(accepted.fd));
  EXPECT_EQ(accepted.domain, AF_INET);
  EXPECT_EQ(accepted.type, SOCK_STREAM);
  // Closing the already closed listener again is harmless.
  socket_close(&listener);
  // The listener is closed, so accept fails with EINVAL.
  EXPECT_EQ(socket_accept(&listener, 0, &accepted), -1);
  EXPECT_STREQ(socket_strerror(&listener), strerror(EINVAL));
  socket_close(&accepted);
  socket_close(&client);
}

TEST(SocketInherit, TogglesCloseOnExec) {
  Pair pair(Kind::unix_path);
  // 1 clears FD_CLOEXEC so the descriptor survives exec; 0 sets it again.
  ASSERT_EQ(socket_inherit(&pair.client, 1), 0);
  EXPECT_FALSE(has_cloexec(pair.client.fd));
  ASSERT_EQ(socket_inherit(&pair.client, 0), 0);
  EXPECT_TRUE(has_cloexec(pair.client.fd));
}

TEST(SocketPeername, InetPeersOnly) {
  Pair tcp(Kind::tcp);
  socket_address_t client_address = socket_test::local_address(tcp.client.fd);
  sockaddr_in client_in;
  memcpy(&client_in, client_address.address, sizeof client_in);
  const char* name = socket_peername(&tcp.server);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), "127.0.0.1:" + std::to_string(ntohs(client_in.sin_port)));

  Pair local(Kind::unix_path);
  // A local socket has no IP peer, so the call returns nullptr and stores EINVAL on that socket.
  EXPECT_EQ(socket_peername(&local.server), nullptr);
  EXPECT_STREQ(socket_strerror(&local.server), strerror(EINVAL));
}

// ---- Poll sets -------------------------------------------------------------------------------

TEST(SockPoll, SlotsAreReusedAndReadinessIsReported) {
  sockpoll_t* set = sockpoll_create();
  ASSERT_NE(set, nullptr);
  Pair first(Kind::tcp);
  Pair second(Kind::unix_path);

  sockpoll_attach(set, &first.server);
  // Attaching the same socket twice keeps one entry and one index.
  sockpoll_attach(set, &first.server);
  EXPECT_EQ(set->count, 1u);
  EXPECT_EQ(first.server.poll_index, 0u);
  sockpoll_attach(set, &second.server);
  EXPECT_EQ(set->count, 2u);
  EXPECT_EQ(second.server.poll_index, 1u);
  // A socket never attached has no entry, and the query returns -1.
  EXPECT_EQ(sockpoll_can_read(set, &first.client), -1);

  // wait returns the number of ready entries, 0 here once the 10 ms timeout passes.
  EXPECT_EQ(sockpoll_wait(set, 10), 0);
  EXPECT_EQ(sockpoll_can_read(set, &first.server), 0);

  write_all(first.client.fd, "x");
  // The long timeout is only an upper bound; the wait returns as soon as the byte arrives.
  EXPECT_EQ(sockpoll_wait(set, 10000), 1);
  EXPECT_EQ(sockpoll_can_read(set, &first.server), 1);
  EXPECT_EQ(sockpoll_can_read(set, &second.server), 0);

  // A freed slot is taken before the set grows, and the detached socket no longer sees it.
  sockpoll_detach(set, &first.server);
  // Detaching resets the socket's index, so queries on it return -1 again.
  EXPECT_EQ(sockpoll_can_read(set, &first.server), -1);
  // The freed slot 0 is reused before the set grows, so the count stays at 2.
  sockpoll_attach(set, &first.client);
  EXPECT_EQ(first.client.poll_index, 0u);
  EXPECT_EQ(set->count, 2u);
  sockpoll_detach(set, &first.server);  // a second detach must not free the new owner's slot
  // The new owner still holds slot 0 after the repeated detach.
  EXPECT_EQ(set->entries[0].fd, first.client.fd);

  // A peer that closes makes its socket readable.
  socket_close(&second.client);
  // A closed peer shows up as readable, so the receive that follows will report the end of stream.
  EXPECT_EQ(sockpoll_wait(set, 10000), 1);
  EXPECT_EQ(sockpoll_can_read(set, &second.server), 1);
  EXPECT_EQ(sockpoll_can_read(set, &first.client), 0);

  // No destroy call is used; the entries block and the set are freed by hand, in that order.
  free(set->entries);
  free(set);
}

// Two connected pairs and an empty poll set, freed with the fixture.
class SockPollSet : public ::testing::Test {
 protected:
  // The members are built in declaration order, which matches this list.
  SockPollSet() : first(Kind::unix_path), second(Kind::unix_path), set(sockpoll_create()) {}
  ~SockPollSet() override {
    // entries is freed before set, since it is reached through set.
    free(set->entries);
    free(set);
  }
  Pair first;
  Pair second;
  sockpoll_t* set;
};

// The block of a one-entry set has room for more, so growing keeps whatever lay behind the
// entry: here the socket's own descriptor with nonsense events. The new entry must be written
// whole, not judged by what it held.
TEST_F(SockPollSet, AGrownEntryIsWrittenWhateverTheBlockHeld) {
  const size_t room = 4;
  // A block with room for four entries, all filled with the second socket's descriptor and
  // nonsense events, with entry 0 made real below.
  auto* block = static_cast<pollfd*>(malloc(room * sizeof(pollfd)));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < room; ++i) block[i] = pollfd{second.server.fd, 0x7ff0, POLLIN};
  block[0] = pollfd{first.server.fd, POLLIN, 0};
  set->entries = block;
  // The set now looks like one entry inside a larger block whose later entries are not clean.
  set->count = 1;

  sockpoll_attach(set, &second.server);
  ASSERT_EQ(set->count, 2u);
  EXPECT_EQ(second.server.poll_index, 1u);
  EXPECT_EQ(set->entries[1].fd, second.server.fd);
  // Entry 1 must be POLLIN with zero revents, not the leftovers that already named this
  // descriptor.
  EXPECT_EQ(set->entries[1].events, POLLIN);
  EXPECT_EQ(set->entries[1].revents, 0);
  // The leftover revents must not count: with no data pending, the wait times out and returns 0.
  EXPECT_EQ(sockpoll_wait(set, 10), 0);
  EXPECT_EQ(sockpoll_can_read(set, &second.server), 0);
}

// A socket attached again while a free entry lies before its own keeps its one entry; after
// detach and close nothing of it is left to make every wait report ready.
TEST_F(SockPollSet, AttachingAgainBeyondAFreeEntryKeepsOneEntry) {
  sockpoll_attach(set, &first.server);
  sockpoll_attach(set, &second.server);
  sockpoll_detach(set, &first.server);

  // The second socket already owns entry 1, so attaching it again must keep that entry rather than
  // take the free entry 0.
  sockpoll_attach(set, &second.server);
  EXPECT_EQ(second.server.poll_index, 1u);
  // A free entry is marked with fd -1, which poll skips.
  EXPECT_EQ(set->entries[0].fd, -1);
  EXPECT_EQ(set->count, 2u);

  sockpoll_detach(set, &second.server);
  socket_close(&second.server);
  // Any entry left for the closed descriptor would report POLLNVAL on every wait; with none left,
  // the wait times out with 0.
  EXPECT_EQ(sockpoll_wait(set, 10), 0);
}

}  // namespace
