#include "toolbox/write_waiting.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSize = 1 << 20;

std::string pattern() {
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// A pipe whose writing end is non-blocking and small, read by a thread that takes little at a
// time, so that the writer meets a full pipe again and again.
struct SlowPipe {
  SlowPipe() {
    EXPECT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    reader = std::thread([this] {
      char piece[997];
      for (;;) {
        ssize_t got = read(ends[0], piece, sizeof(piece));
        if (got <= 0) break;
        received.append(piece, static_cast<size_t>(got));
        usleep(50);
      }
    });
  }
  std::string finish() {
    close(ends[1]);
    reader.join();
    close(ends[0]);
    return received;
  }
  int ends[2];
  std::thread reader;
  std::string received;
};

TEST(WriteWaitingTest, EveryByteReachesASlowReaderOfANonBlockingPipe) {
  const std::string bytes = pattern();
  {
    SlowPipe pipe;
    EXPECT_EQ(write_waiting(pipe.ends[1], bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(pipe.finish(), bytes);
  }
  {
    SlowPipe pipe;
    FILE* stream = open_waiting_stream(pipe.ends[1], _IOFBF);
    ASSERT_NE(stream, nullptr);
    // Pieces of several sizes, so that stdio both buffers and writes through.
    size_t at = 0;
    for (size_t piece = 1; at < bytes.size(); piece = piece * 3 % 70001 + 1) {
      size_t count = std::min(piece, bytes.size() - at);
      ASSERT_EQ(fwrite(bytes.data() + at, 1, count, stream), count);
      at += count;
    }
    EXPECT_EQ(fflush(stream), 0);
    EXPECT_FALSE(ferror(stream));
    fclose(stream);
    EXPECT_EQ(pipe.finish(), bytes);
  }
}

TEST(WriteWaitingTest, AReaderThatLeavesIsAFailureWithItsReason) {
  signal(SIGPIPE, SIG_IGN);
  for (int buffering : {_IONBF, _IOFBF}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write_waiting(ends[1], "abc", 3), 0u);
    EXPECT_EQ(errno, EPIPE);

    FILE* stream = open_waiting_stream(ends[1], buffering);
    ASSERT_NE(stream, nullptr);
    fputs("line\n", stream);
    fflush(stream);
    EXPECT_TRUE(ferror(stream)) << "buffering " << buffering;
    fclose(stream);
    close(ends[1]);
  }
  signal(SIGPIPE, SIG_DFL);
}

TEST(WriteWaitingTest, OnlyAFullDescriptorIsWaitedFor) {
  // A descriptor that is not open fails at once, with the system's reason.
  errno = 0;
  EXPECT_EQ(write_waiting(-1, "x", 1), 0u);
  EXPECT_EQ(errno, EBADF);
  errno = EBADF;
  EXPECT_FALSE(wait_writable_after_failure(1));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
