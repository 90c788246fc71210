#include "session.h"

namespace korrin_test {

std::vector<std::string> korrin_command(const AppServer& server, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {KORRIN_PATH, "127.0.0.1", server.port_text()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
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
