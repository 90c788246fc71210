// The runtime's door to the socket layer: startsocket, the socket pass of poll, flush and
// shutdown. The layer's start is process-wide, so every case runs in a child of its own.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "toolbox/runtime.h"

#include "socketio_test_util.h"

namespace {

using namespace SocketASync;
using socketio_test::bound_port;
using socketio_test::Peer;
using socketio_test::run_in_child;

// Expected child stdout for the "DEBUG" setting; the cases expect it once for each startsocket
// that actually starts the layer.
const char debug_banner[] = " --- Socket IO debugging enabled ---\n";

// Linear search of pending_state.listeners for this pointer; the cases read a true result as "no
// socket pass has adopted the listener yet".
bool pending(Listener* listener) {
  for (Listener* candidate : pending_state.listeners) {
    if (candidate == listener) return true;
  }
  return false;
}

// Idle callback that increments the int its data points at, so a case can count how often poll ran
// it.
void count_call(void* data) { ++*static_cast<int*>(data); }

// The child never calls startsocket, so flush, shutdown and poll may touch only the idle
// callbacks: calls reaching 1 shows poll ran them, the listener still pending shows there was no
// socket pass, and SIGPIPE at its default shows the layer was never started.
TEST(RuntimeDoorTest, BeforeStartsocketOnlyTheIdleCallbacksRun) {
  auto child = run_in_child(
      "DEBUG",
      [] {
        Listener* listener = create_listener("127.0.0.1", "0", "door", nullptr, nullptr, nullptr);
        ASSERT_NE(listener, nullptr);
        int calls = 0;
        uint32_t id = Runtime.register_event(count_call, &calls);
        Runtime.flush();
        Runtime.shutdown();
        // A pass would wait for its whole time-out here; the child's alarm would end it.
        Runtime.poll(UINT32_MAX);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(pending(listener)) << "the loop adopted the listener";
        struct sigaction action;
        // A null new action only reads the current SIGPIPE disposition.
        sigaction(SIGPIPE, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "the layer was started";
        Runtime.deregister_event(id);
        destroy_listener(listener);
      },
      false);
  EXPECT_EQ(child.status, 0) << child.err;
  // Empty stdout shows that the DEBUG setting alone prints no banner.
  EXPECT_EQ(child.out, "") << "no debug banner before startsocket";
}

// For start, start, shutdown, shutdown, start the case expects exactly two banners: the second
// start and the second shutdown are no-ops, and a start after shutdown starts the layer again.
TEST(RuntimeDoorTest, StartsocketStartsTheLayerOncePerStart) {
  auto child = run_in_child(
      "DEBUG",
      [] {
        Runtime.startsocket();
        Runtime.startsocket();
        struct sigaction action;
        sigaction(SIGPIPE, nullptr, &action);
        // With SIGPIPE ignored, a write to a closed peer fails with EPIPE instead of killing the
        // process.
        EXPECT_EQ(action.sa_handler, SIG_IGN);
        Runtime.shutdown();
        Runtime.shutdown();
        Runtime.startsocket();
      },
      false);
  EXPECT_EQ(child.status, 0) << child.err;
  EXPECT_EQ(child.out, std::string(debug_banner) + debug_banner);
}

TEST(RuntimeDoorTest, StartedPollRunsTheIdleCallbacksThenOnePass) {
  auto child = run_in_child(
      nullptr,
      [] {
        Runtime.startsocket();
        Connection* accepted = nullptr;
        Listener* listener = create_listener(
            "127.0.0.1", "0", "door", nullptr,
            [&](void*, Connection* connection) -> void* {
              accepted = connection;
              return nullptr;
            },
            nullptr);
        ASSERT_NE(listener, nullptr);
        // Carries the listener into the capture-less callback and records whether it was still
        // pending while the callback ran.
        struct Seen {
          Listener* listener;
          bool pending_during_callback = false;
        } seen{listener};
        uint32_t id = Runtime.register_event(
            [](void* data) {
              auto* seen = static_cast<Seen*>(data);
              seen->pending_during_callback = pending(seen->listener);
            },
            &seen);
        // One poll: the callback still sees the listener pending, and afterwards it is gone, so
        // poll runs the idle callbacks first and then one socket pass.
        Runtime.poll(0);
        EXPECT_TRUE(seen.pending_during_callback) << "the callbacks run before the pass";
        EXPECT_FALSE(pending(listener)) << "the pass adopted the listener";
        Runtime.deregister_event(id);

        Peer peer = Peer::tcp(bound_port(listener->fd));
        // Up to 1000 polls wait for the accept callback; the ASSERT ends the case if none arrived.
        for (int pass = 0; pass < 1000 && accepted == nullptr; ++pass) Runtime.poll(10);
        ASSERT_NE(accepted, nullptr);
        // The block is queued on the accepted connection; flush must leave send_head null, and
        // MSG_WAITALL makes the peer's recv wait for all six bytes.
        Raw::send_raw_block(accepted, reinterpret_cast<const uint8_t*>("queued"), 6);
        Runtime.flush();
        EXPECT_EQ(accepted->send_head, nullptr) << "flush sent the queued block";
        char room[6];
        EXPECT_EQ(recv(peer.fd(), room, sizeof room, MSG_WAITALL), 6);

        // After shutdown the loop is left alone.
        Runtime.shutdown();
        Raw::send_raw_block(accepted, reinterpret_cast<const uint8_t*>("later"), 5);
        Runtime.flush();
        Runtime.poll(0);
        // The block queued after shutdown is still there, so neither flush nor poll reached the
        // connection.
        EXPECT_NE(accepted->send_head, nullptr);
        destroy_listener(listener);
      },
      false);
  EXPECT_EQ(child.status, 0) << child.err;
}

}  // namespace
