#include "session.h"

#include "wire.h"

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
                    const test_support::ProcessOptions& options) {
  AppServer server;
  server.start(std::move(scripts));
  Session session;
  session.process = test_support::run_process(korrin_command(server, arguments), options);
  session.received = server.finish();
  return session;
}

}  // namespace korrin_test
