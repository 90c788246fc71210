// The connection engine in process, with callbacks of the test's own, against the scripted
// server: how the level-2 loop takes turns, waits for an awaited state, hands errors to an
// error callback, and moves object bytes for a download.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korrin/app_server/app_server.h"
#include "korrin/app_server/wire.h"
#include "korrin/client.h"
#include "toolbox/outstream_imp.h"

namespace korrin {
namespace {

using korrin_test::AppServer;
using korrin_test::Bytes;
using korrin_test::Received;
using korrin_test::Script;
using namespace korrin_test::wire;

class Engine : public ::testing::Test {
 protected:
  // Runs one connection against scripts; the server's record comes back.
  std::vector<Received> connect(std::vector<Script> scripts, const level2_f& level2) {
    AppServer server;
    server.start(std::move(scripts));
    socket_address_t address;
    EXPECT_EQ(socket_address_tcp("127.0.0.1", server.port_text().c_str(), &address), 0);
    client__connection(&options_, &address, select_web, level2, [this](const char* message) {
      errors_.push_back(message);
    });
    return server.finish();
  }

  static void select_web(socket_t* socket, cache_t*) {
    gen_request(socket, [](request_msg::Write::Cvantor_protocol_request request) {
      request.setto_select__type().set_stack_name("web");
    });
  }

  static void end_session(cache_t* cache) {
    cache->running = false;
    cache->prompt = false;
  }

  options_t options_ = make_options(true);
  std::vector<std::string> errors_;
};

// An idle stack followed by a frame the client cannot take: it is read only when the loop
// still waits for messages after the turn.
Script idle_then_broken_frame() {
  return Script()
      .expect_frame()
      .send_frame(reply_upgrade())
      .send_frame(stack_status(StackState::idle))
      .send_header(0);
}

TEST_F(Engine, AwaitedStateAlreadyReachedEndsWithoutReadingAgain) {
  connect({idle_then_broken_frame()}, [](socket_t*, cache_t* cache) {
    cache->awaited_state = stack_state_idle;
    end_session(cache);
  });
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Engine, WithoutAnAwaitedStateTheLoopReadsWhatArrives) {
  connect({idle_then_broken_frame()}, [](socket_t*, cache_t* cache) { end_session(cache); });
  EXPECT_EQ(errors_, std::vector<std::string>{"Protocol error"});
}

// The turn sends stop and waits, message by message, for idle; statuses before it do not end
// the wait, and each turn runs once the previous one's messages are handled.
TEST_F(Engine, CommandThenWaitForTheAwaitedState) {
  int turns = 0;
  uint32_t state_at_second_turn = 0;
  std::vector<Received> received = connect(
      {Script()
           .expect_frame()
           .send_frame(reply_upgrade())
           .send_frame(stack_status(StackState::running))
           .expect_frame()
           .send_frame(stack_status(StackState::stopping))
           .send_frame(stack_status(StackState::idle))},
      [&](socket_t* socket, cache_t* cache) {
        ++turns;
        if (turns == 1) {
          gen_command(socket, [](command_msg::Write::Cstack_management_protocol_command command) {
            command.setto_stop__type();
          });
          cache->awaited_state = stack_state_idle;
          return;
        }
        state_at_second_turn = cache->stack_state;
        end_session(cache);
      });
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(state_at_second_turn, stack_state_idle);
  ASSERT_EQ(received.size(), 1u);
  ASSERT_EQ(received[0].frames.size(), 2u);
  EXPECT_EQ(describe_command(received[0].frames[1]), "stop");
}

TEST_F(Engine, ErrorsGoToTheErrorCallbackOnly) {
  connect({Script().expect_frame().send_frame(reply_failure("no such stack"))}, nullptr);
  EXPECT_EQ(errors_, std::vector<std::string>{"no such stack"});

  errors_.clear();
  connect({Script().expect_frame().send_frame(reply_upgrade()).send_frame(stack_status(StackState::shutdown))},
          nullptr);
  EXPECT_EQ(errors_, std::vector<std::string>{"stack shutdown"});
  EXPECT_EQ(gv_status, 0);
}

// A download as the shell does it: the object callback takes each object's bytes into a stream
// of its own, the end callback ends the download, and the stream stays in step.
TEST_F(Engine, ObjectBytesReachTheObjectCallbacksStream) {
  const Bytes first(2500, 'a');
  const Bytes second = "second object";
  std::vector<std::string> names;
  std::vector<Bytes> contents;
  connect({Script()
               .expect_frame()
               .send_frame(reply_upgrade())
               .send_frame(stack_status(StackState::running))
               .expect_frame()
               .send_frame(object("one", first.size()))
               .send_raw(first, 300)
               .send_frame(log_record(Channel::text, kUnixEpochJulian, "between"))
               .send_frame(object("two", second.size()))
               .send_raw(second, 1)
               .send_frame(end_of_objects())},
          [&](socket_t* socket, cache_t* cache) {
            gen_command(socket, [](command_msg::Write::Cstack_management_protocol_command command) {
              command.setto_instance_download__type().set_system_name("db");
            });
            bool downloading = true;
            while (downloading) {
              on_lvl2_message(
                  socket, cache,
                  [&](object_msg::Read::Cobject announced, ObjectWriteGuard*) {
                    OutstreamMemImpl data(0);
                    object_download(socket, announced.get_size(), data.stream());
                    data.finalize(false);
                    names.push_back(announced.get_name());
                    contents.emplace_back(data.buffer.get_unmanaged_array(), data.buffer.length());
                  },
                  [&downloading] { downloading = false; });
            }
            end_session(cache);
          });
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_TRUE(contents[0] == first);
  EXPECT_EQ(contents[1], second);
}

}  // namespace
}  // namespace korrin
