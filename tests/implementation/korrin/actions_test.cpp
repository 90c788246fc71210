// The five simple actions end to end: korrin runs as a process against the scripted server; its
// output, its exit and the bytes the server received are compared exactly.
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "korrin/app_server/wire.h"
#include "session.h"
#include "support/probes.h"

namespace korrin_test {
namespace {

using test_support::ProcessOptions;
using test_support::TempDir;
using namespace wire;

// The list and select frames below both start with this text; the tests compare it byte for byte
// and never parse it.
const std::string kImageFingerprint = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";
// The line korrin prints once the stack reports idle, wrapped in an ANSI colour sequence and a
// reset; the upgrade tests expect it verbatim.
const std::string kIdleLine = "\033[35mStack is idle.\033[0m\n";
// The shell of rename and upload prompts once after the first status; its input is empty.
const std::string kPrompt = "\033[1;32m\033[31m$\033[0m ";

// Expected standard error of a session ended by a failure: terminated("name taken") gives "Session
// terminated by error, name taken\n".
std::string terminated(const std::string& reason) { return "Session terminated by error, " + reason + "\n"; }

// ---- One request, one reply ----

struct ReplyCase {
  // Used both as the gtest case name and as the printed parameter, so it has to be unique and made
  // of letters and digits only.
  const char* label;
  std::vector<std::string> arguments;
  std::string request;  // as describe_request shows it
  // Called inside the test body, so the reply bytes are built once per run from the wire helpers.
  std::function<Bytes()> reply;
  std::string out;
  std::string err;
  // Expected exit status: 0 on success, 1 when the server answered with a failure.
  int status;
};

// gtest prints a parameter through PrintTo when a case fails; printing only the label keeps that
// output short.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.label; }

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, PrintsTheReplyAndEndsTheConnection) {
  const ReplyCase& c = GetParam();
  // One connection: read the request frame, then send the reply. After that the server only reads
  // until korrin closes, so the checks below also show that korrin sent nothing more.
  Session session = run_session({Script().expect_frame().send_frame(c.reply())}, c.arguments);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, c.status);
  EXPECT_EQ(session.process.out, c.out);
  EXPECT_EQ(session.process.err, c.err);
  // One entry means korrin connected exactly once; one frame means it sent only its request.
  ASSERT_EQ(session.received.size(), 1u);
  ASSERT_EQ(session.received[0].frames.size(), 1u);
  EXPECT_EQ(describe_request(session.received[0].frames[0]), c.request);
  EXPECT_TRUE(session.received[0].client_closed);
  // Anything korrin wrote after the request would have been caught here by the server's final
  // read.
  EXPECT_EQ(session.received[0].trailing, "");
}

// Worked cases: in ListPrintsNamesSorted the server sends b then a, and korrin prints
// "'a'\n'b'\n". In ListFailure nothing reaches standard output, terminated("listing is disabled")
// goes to standard error, and the exit status is 1. The two "%s%n%x" cases check that server text
// reaches the output character for character.
const ReplyCase kReplyCases[] = {
    {"ListPrintsNamesSorted", {"list"}, "list", [] { return reply_names({"b", "a"}); }, "'a'\n'b'\n", "", 0},
    {"ListInBatchModeStillPrintsNames", {"--batch", "list"}, "list", [] { return reply_names({"beta", "alpha"}); },
     "'alpha'\n'beta'\n", "", 0},
    {"ListWithoutNames", {"list"}, "list", [] { return reply_names({}); }, "", "", 0},
    {"ListAnsweredEmpty", {"list"}, "list", [] { return reply_empty(); }, "", "", 0},
    {"ListFailure", {"list"}, "list", [] { return reply_failure("listing is disabled"); }, "", terminated("listing is disabled"), 1},
    {"ServerTextIsNeverAFormat", {"list"}, "list", [] { return reply_names({"%s%n%x"}); }, "'%s%n%x'\n", "", 0},
    {"FailureReasonIsNeverAFormat", {"list"}, "list", [] { return reply_failure("%s%n%x"); }, "", terminated("%s%n%x"), 1},
    {"DeleteSuccess", {"delete", "web"}, "delete web", [] { return reply_empty(); }, "", "", 0},
    {"DeleteOfAMissingStack", {"delete", "web"}, "delete web", [] { return reply_failure("stack 'web' does not exist"); }, "",
     terminated("stack 'web' does not exist"), 1},
    {"RenameFailure", {"rename", "old", "new"}, "rename old -> new", [] { return reply_failure("name taken"); }, "",
     terminated("name taken"), 1},
    {"SelectAnsweredWithSuccess", {"select", "web"}, "select web", [] { return reply_empty(); }, "", "", 0},
    {"NamesWithBlanksPassUnchanged", {"rename", "old name", " new "}, "rename old name ->  new ", [] { return reply_empty(); }, "",
     "", 0},
};

// The last argument names each instantiated test after its label instead of its index.
INSTANTIATE_TEST_SUITE_P(Korrin, ReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.label; });

// Compares the raw request payloads, not their description. The explicit lengths 4 and 11 keep the
// embedded zero bytes, which a C-string constructor would stop at.
TEST(KorrinRequests, ListAndSelectGoOutByteForByte) {
  Session list = run_session({Script().expect_frame().send_frame(reply_empty())}, {"list"});
  ASSERT_EQ(list.received.size(), 1u);
  ASSERT_EQ(list.received[0].frames.size(), 1u);
  EXPECT_EQ(list.received[0].frames[0], kImageFingerprint + Bytes("\0\0\0\1", 4));

  Session select = run_session({Script().expect_frame().send_frame(reply_empty())}, {"select", "web"});
  ASSERT_EQ(select.received.size(), 1u);
  ASSERT_EQ(select.received[0].frames.size(), 1u);
  EXPECT_EQ(select.received[0].frames[0], kImageFingerprint + Bytes("\0\0\0\3\0\0\0\3web", 11));
}

// An upgrade is accepted after any request; without a level 2 of their own, list and delete end
// once the stack's status is known, without sending anything.
TEST(KorrinRequests, UpgradeAfterListEndsAtTheFirstStatus) {
  // The server answers the list with an upgrade, then sends one text record stamped at the epoch
  // and an idle status. korrin prints both and ends with status 0.
  Session session = run_session({Script()
                                     .expect_frame()
                                     .send_frame(reply_upgrade())
                                     .send_frame(log_record(Channel::text, kUnixEpochJulian, "hello"))
                                     .send_frame(stack_status(StackState::idle))},
                                {"list"});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  // The epoch stamp appears as "Thu Jan  1 00:00:00 1970", then the level and the record's text,
  // followed by the idle line.
  EXPECT_EQ(session.process.out, "\033[36mThu Jan  1 00:00:00 1970 [INFO]\033[0m: hello\n" + kIdleLine);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 1u);
  // Still one frame: after the upgrade korrin sent nothing.
  EXPECT_EQ(session.received[0].frames.size(), 1u);
  EXPECT_EQ(session.received[0].trailing, "");
}

// Unlike list, rename goes on to the shell after the first status. The prompt is printed once, and
// with empty input the session ends with status 0.
TEST(KorrinRequests, RenameIsUpgradedLikeSelect) {
  Session session = run_session(
      {Script().expect_frame().send_frame(reply_upgrade()).send_frame(stack_status(StackState::idle))},
      {"rename", "old", "new"});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, kIdleLine + kPrompt);
  ASSERT_EQ(session.received.size(), 1u);
  ASSERT_EQ(session.received[0].frames.size(), 1u);
  EXPECT_EQ(describe_request(session.received[0].frames[0]), "rename old -> new");
}

// A 70000-byte name makes the select frame longer than the 65535-byte payload the scripted server
// accepts in one frame.
TEST(KorrinRequests, RequestAboveTheFrameLimitIsNotSent) {
  // With an empty script the server accepts and then only drains, so any byte korrin wrote would
  // land in trailing.
  Session session = run_session({Script()}, {"select", std::string(70000, 'w')});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.err, "Failed to send message!\n");
  // korrin still connected even though it sent nothing.
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_TRUE(session.received[0].frames.empty());
  EXPECT_EQ(session.received[0].trailing, "");
}

// ---- Address and connection ----

struct AddressCase {
  const char* label;
  const char* host;
  const char* port;  // null: the server's own port
  // The getaddrinfo error whose gai_strerror text the message must carry, so the expected text
  // follows the platform's own wording.
  int resolver_code;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.label; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, FailsBeforeConnecting) {
  const AddressCase& c = GetParam();
  // A live server makes the port valid in the host case, so only the host or the port under test
  // can fail.
  AppServer server;
  server.start({Script()});
  test_support::ProcessResult result = test_support::run_process(
      {KORRIN_PATH, c.host, c.port != nullptr ? c.port : server.port_text(), "list"});
  // An empty result means no connection was accepted: korrin stopped at the address.
  EXPECT_TRUE(server.finish().empty());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("\033[31mInvalid TCP/IP: ") + gai_strerror(c.resolver_code) + "\033[0m\n");
}

// localhost is a name, not a numeric address, so it fails with EAI_NONAME. 70000 is beyond 65535
// and "http" is a service name; both fail with EAI_SERVICE.
const AddressCase kAddressCases[] = {
    {"HostNameIsNotANumericAddress", "localhost", nullptr, EAI_NONAME},
    {"PortAboveTheRange", "127.0.0.1", "70000", EAI_SERVICE},
    {"PortByServiceName", "127.0.0.1", "http", EAI_SERVICE},
};

INSTANTIATE_TEST_SUITE_P(Korrin, AddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.label; });

TEST(KorrinConnection, RefusedConnectionEndsAtOnce) {
  test_support::RefusingPort refusing;
  test_support::ProcessResult result = test_support::run_process({KORRIN_PATH, "127.0.0.1", refusing.text(), "list"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The reason is the system's text for a refused connect; stdout stays empty and the status is 1.
  EXPECT_EQ(result.err, "\033[31mUnable to connect to the application server: Connection refused\033[0m\n");
}

// ---- Upload ----

std::string pattern_bytes(size_t size) {
  // Fills size bytes from a 32-bit linear congruential sequence seeded with 12345, so each run
  // produces the same image. Only the top byte of the state is kept, because the low bits of such
  // a sequence repeat with short periods.
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct UploadCase {
  const char* label;
  size_t size;
  bool through_pipe;  // the image is korrin's standard input: no length known before the end
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.label; }

class UploadTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadTest, SendsTheRequestThenExactlyTheImageBytes) {
  const UploadCase& c = GetParam();
  TempDir directory;
  const std::string image = pattern_bytes(c.size);
  ProcessOptions options;
  // "/dev/stdin" makes korrin read the image from its standard input, which stdin_data feeds.
  std::string path = "/dev/stdin";
  if (c.through_pipe) {
    options.stdin_data = image;
  } else {
    path = directory.file("web.img");
    test_support::write_file(path, image);
  }
  // The request frame must come first, then exactly size raw bytes. Only then does the server send
  // the upgrade and the status. Surplus image bytes would end up in trailing.
  Session session = run_session({Script()
                                     .expect_frame()
                                     .expect_raw(image.size())
                                     .send_frame(reply_upgrade())
                                     .send_frame(stack_status(StackState::idle))},
                                {"upload", "web", path}, options);
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 0);
  EXPECT_EQ(session.process.out, kIdleLine + kPrompt);
  EXPECT_EQ(session.process.err, "");
  ASSERT_EQ(session.received.size(), 1u);
  const Received& received = session.received[0];
  ASSERT_EQ(received.frames.size(), 1u);
  // The request carries the full size even through a pipe, so korrin had the whole length before
  // the frame went out.
  EXPECT_EQ(describe_request(received.frames[0]), "upload web " + std::to_string(c.size));
  // EXPECT_TRUE, because EXPECT_EQ would print both megabyte-sized strings on a failure.
  EXPECT_TRUE(received.raw == image);
  EXPECT_EQ(received.trailing, "");
  // Empty means the server saw no short read, bad header or failed send.
  EXPECT_EQ(received.problem, "");
}

// The file is read in pieces of 1 MiB: sizes that end inside one.
const UploadCase kUploadCases[] = {
    {"MoreThanOneFrameCouldHold", 70001, false},
    {"SeveralPieces", (2 << 20) + 17, false},
    {"ThroughAPipe", (2 << 20) + 17, true},
};

// 70001 bytes exceed one 65535-byte frame payload. (2 << 20) + 17 is 2097169 bytes: two full 1 MiB
// pieces and 17 bytes of a third.
INSTANTIATE_TEST_SUITE_P(KorrinUpload, UploadTest, ::testing::ValuesIn(kUploadCases),
                         [](const ::testing::TestParamInfo<UploadCase>& info) { return info.param.label; });

struct UploadFailureCase {
  const char* label;
  const char* image_name;
  const char* image;  // null: no file is written
  std::string reason_after_path;  // "" when the reason names no path
  // The whole reason, or only the part before the path when reason_after_path is set.
  std::string reason;
};

void PrintTo(const UploadFailureCase& c, std::ostream* os) { *os << c.label; }

class UploadFailureTest : public ::testing::TestWithParam<UploadFailureCase> {};

// The socket is opened first; nothing goes out on it.
TEST_P(UploadFailureTest, EndsTheSessionBeforeAnythingIsSent) {
  const UploadFailureCase& c = GetParam();
  TempDir directory;
  const std::string path = directory.file(c.image_name);
  // A file is written only when image is set, so the MissingImage path never exists.
  if (c.image != nullptr) test_support::write_file(path, c.image);
  // The "dir" case makes the path a directory instead; its image is null, so no file is written
  // there first.
  if (std::string(c.image_name) == "dir") {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  Session session = run_session({Script()}, {"upload", "web", path});
  ASSERT_TRUE(session.process.exited);
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, "");
  // Worked: for MissingImage this gives "Unable to open '" + path + "' for reading: No such file
  // or directory".
  const std::string reason = c.reason_after_path.empty() ? c.reason : c.reason + path + c.reason_after_path;
  EXPECT_EQ(session.process.err, terminated(reason));
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_TRUE(session.received[0].frames.empty());
  EXPECT_EQ(session.received[0].trailing, "");
}

// EmptyImage writes a zero-byte file, and its reason names no path.
const UploadFailureCase kUploadFailureCases[] = {
    {"EmptyImage", "empty.img", "", "", "illegal value for natural number"},
    {"MissingImage", "missing.img", nullptr, "' for reading: No such file or directory", "Unable to open '"},
    {"DirectoryAsImage", "dir", nullptr, "' for reading: it is a directory", "Unable to open '"},
};

INSTANTIATE_TEST_SUITE_P(Korrin, UploadFailureTest, ::testing::ValuesIn(kUploadFailureCases),
                         [](const ::testing::TestParamInfo<UploadFailureCase>& info) { return info.param.label; });

TEST(KorrinUpload, ServerClosingDuringTheImageIsAnErrorNotASignal) {
  TempDir directory;
  // 32 MiB, far more than the 1000 bytes the server takes before it closes, so korrin is still
  // writing when the connection goes away.
  test_support::write_file(directory.file("big.img"), pattern_bytes(32 << 20));
  Session session = run_session({Script().expect_frame().expect_raw(1000).close()},
                                {"upload", "web", directory.file("big.img")});
  // If a signal ended korrin, exited is false and the message prints status as the signal.
  ASSERT_TRUE(session.process.exited) << "ended by signal " << session.process.status;
  EXPECT_EQ(session.process.status, 1);
  // rfind from position 0 tests only for the prefix; the reason after it is not fixed.
  EXPECT_EQ(session.process.err.rfind("Session terminated by error, ", 0), 0u) << session.process.err;
}

// An image that cannot be held in memory ends the session like any other failure, with nothing
// sent; not with an abort.
TEST(KorrinUpload, ImageBeyondTheMemoryAtHandEndsTheSession) {
  if (!address_limit_unsupported().empty()) GTEST_SKIP() << address_limit_unsupported();
  TempDir directory;
  const std::string path = directory.file("huge.img");
  write_sparse_file(path, kBeyondAddressLimit);
  // Default process options; korrin runs under the address limit kAddressLimit.
  Session session = run_session({Script()}, {"upload", "web", path}, {}, kAddressLimit);
  ASSERT_TRUE(session.process.exited) << "ended by signal " << session.process.status;
  EXPECT_EQ(session.process.status, 1);
  EXPECT_EQ(session.process.out, "");
  // "Out of memory!" comes first, then the termination line naming the path.
  EXPECT_EQ(session.process.err, "Out of memory!\n" + terminated("Unable to upload '" + path + "': out of memory"));
  ASSERT_EQ(session.received.size(), 1u);
  EXPECT_TRUE(session.received[0].frames.empty());
  EXPECT_EQ(session.received[0].trailing, "");
}

// ---- SIGINT ----

struct InterruptCase {
  const char* label;
  std::vector<std::string> arguments;
  bool upgraded;  // whether the server answers with an upgrade before it falls silent
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, EndsTheProgramWithStatusZero) {
  const InterruptCase& c = GetParam();
  AppServer server;
  Script script = Script().expect_frame();
  // send_frame changes script in place; the returned reference is not needed.
  if (c.upgraded) script.send_frame(reply_upgrade());
  server.start({script});
  test_support::Subprocess korrin(korrin_command(server, c.arguments));
  // SIGINT is sent only after the request frame has arrived, so korrin is already waiting on a
  // server that has fallen silent and only drains.
  ASSERT_TRUE(server.wait_for_frames(0, 1));
  korrin.send_signal(SIGINT);
  test_support::ProcessResult result = korrin.wait();
  // Stops the server's drain; what it recorded is not checked here.
  server.finish();
  ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
  // An interrupt ends korrin with status 0 and nothing on standard error, in batch mode as well.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

const InterruptCase kInterruptCases[] = {
    {"ListAgainstASilentServer", {"list"}, false},
    {"SelectWaitingForTheStack", {"select", "web"}, true},
    {"BatchSelectWaitingForTheStack", {"--batch", "select", "web"}, true},
};

INSTANTIATE_TEST_SUITE_P(Korrin, InterruptTest, ::testing::ValuesIn(kInterruptCases),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.label; });

}  // namespace
}  // namespace korrin_test
