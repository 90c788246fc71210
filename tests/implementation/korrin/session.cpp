#include "session.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "korrin/app_server/wire.h"

namespace korrin_test {

std::vector<std::string> korrin_command(const AppServer& server, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {KORRIN_PATH, "127.0.0.1", server.port_text()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

Script select_idle_web() {
  return Script()
      .expect_frame()
      .send_frame(wire::reply_upgrade())
      .send_frame(wire::rename("web"))
      .send_frame(wire::stack_status(wire::StackState::idle));
}

Session run_session(std::vector<Script> scripts, const std::vector<std::string>& arguments,
                    const test_support::ProcessOptions& options, const std::string& limits) {
  AppServer server;
  server.start(std::move(scripts));
  std::vector<std::string> command;
  if (!limits.empty()) command = {"/bin/sh", "-c", limits + "; exec \"$0\" \"$@\""};
  for (const std::string& word : korrin_command(server, arguments)) command.push_back(word);
  Session session;
  session.process = test_support::run_process(command, options);
  session.received = server.finish();
  return session;
}

bool wait_until_polling(pid_t pid, int timeout_seconds) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (int i = 0; i < timeout_seconds * 100; ++i) {
    long number = strtol(test_support::read_file(path).c_str(), nullptr, 10);
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    if (number == SYS_ppoll) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void write_sparse_file(const std::string& path, uint64_t size) {
  test_support::write_file(path, "");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

std::string address_limit_unsupported() {
#if defined(__SANITIZE_ADDRESS__)
  return "AddressSanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return "AddressSanitizer needs more address space than the limit leaves";
#endif
#endif
  return "";
}

}  // namespace korrin_test
