// The command message, and through it the rules every generated message shares: handle
// counting, assignment, variant choice, number validation, write-closed checks.
#include "quorvel/stack_management_protocol_command/imp___managed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/message_expect.h"

namespace {

using namespace Quorvel::Nstack_management_protocol_command;
using message_test::ExpectError;
using message_test::MisuseOutput;
using Misuse = Imp::DebugPropertyValidationException;
using Owner = ManagedCstack_management_protocol_command;

// Each write handle, whether a copy or a fresh as_writeable(), adds one to the root node's
// write_handles, and each destruction subtracts one.
TEST(CommandHandles, CopyAddsOneAndReleaseSubtracts) {
  Owner owner;
  Write::Cstack_management_protocol_command root = owner.as_writeable();
  EXPECT_EQ(owner.root->write_handles, 1);
  {
    Write::Cstack_management_protocol_command copy(root);
    EXPECT_EQ(copy.imp, owner.root.get());
    EXPECT_EQ(owner.root->write_handles, 2);
    Write::Cstack_management_protocol_command second = owner.as_writeable();
    EXPECT_EQ(owner.root->write_handles, 3);
    // The node can be written through any of its handles while the others are still alive.
    root.setto_start__type();
  }
  // copy and second are gone at the end of the block, leaving only root's count of 1.
  EXPECT_EQ(owner.root->write_handles, 1);
}

TEST(CommandHandles, AssignmentExchangesNodes) {
  Owner first;
  Owner second;
  Write::Cstack_management_protocol_command on_first = first.as_writeable();
  Write::Cstack_management_protocol_command on_second = second.as_writeable();
  on_first.setto_stop__type();
  on_second.setto_start__type();

  // Assignment releases the first node and takes the second: first drops from 1 to 0, second rises
  // from 1 to 2.
  on_first = on_second;
  EXPECT_EQ(on_first.imp, second.root.get());
  EXPECT_EQ(first.root->write_handles, 0);
  EXPECT_EQ(second.root->write_handles, 2);

  // Self-assignment must leave the count at 2, neither releasing the node nor counting it twice.
  on_first = on_first;
  EXPECT_EQ(second.root->write_handles, 2);
}

TEST(CommandHandles, WriteToReusesTheChosenNode) {
  Owner owner;
  {
    Write::Cstack_management_protocol_command root = owner.as_writeable();
    // On the write side, the first to_stop__type chooses stop, and later calls return the same
    // child node. Each returned handle counts on the child, so two handles give 2.
    Write::Cstop first = root.to_stop__type();
    Write::Cstop again = root.to_stop__type();
    EXPECT_EQ(first.imp, again.imp);
    EXPECT_EQ(first.imp->write_handles, 2);
    EXPECT_EQ(first.imp->parent, owner.root.get());

    // Once stop is chosen, to_ for another state is Error 6. setto_ for any state, even stop
    // again, is a Misuse because the group's property is already assigned.
    ExpectError([&] { root.to_start__type(); }, 6, "state group already set to other state");
    EXPECT_EQ(MisuseOutput<Misuse>([&] { root.setto_stop__type(); }), "Reassigning property: _type\n");
    EXPECT_EQ(MisuseOutput<Misuse>([&] { root.setto_start__type(); }), "Reassigning property: _type\n");
  }
  owner.finalize();
  // The block released every handle, so finalize succeeds, and the state is stop because
  // to_stop__type chose it.
  EXPECT_EQ(owner.as_readable().imp->state_type, Imp::Cstack_management_protocol_command::E_type::___stop);
}

// One row per variant: how to fill it and how to read back what was filled.
struct VariantCase {
  const char* name;
  // Expected state_type value, which is also the index of the callback that must fire and of the
  // only cast allowed.
  uint32_t tag;
  std::function<void(Write::Cstack_management_protocol_command&)> fill;
  std::function<std::string(Read::Cstack_management_protocol_command)> read_back;
  std::string expected;
};

TEST(CommandVariants, EachDispatchesToExactlyItsCallback) {
  using Root = Read::Cstack_management_protocol_command;
  // The stop and upgrade rows fill with to_ instead of setto_, showing that to_ also chooses the
  // state when nothing is chosen yet.
  const VariantCase cases[] = {
      {"instance_download", 0,
       [](auto& root) { root.setto_instance_download__type().set_system_name("web"); },
       [](Root root) { return std::string(root.to_instance_download__type().get_system_name()); }, "web"},
      {"read_log", 1, [](auto& root) { root.setto_read_log__type().set_records(UINT64_MAX); },
       [](Root root) { return std::to_string(root.to_read_log__type().get_records()); },
       "18446744073709551615"},
      {"restart", 2, [](auto& root) { root.setto_restart__type().set_system_name(""); },
       [](Root root) { return std::string(root.to_restart__type().get_system_name()); }, ""},
      {"runenv_update", 3, [](auto& root) { root.setto_runenv_update__type(); },
       [](Root root) { return std::to_string(root.to_runenv_update__type().getParent().imp == root.imp); }, "1"},
      {"start", 4, [](auto& root) { root.setto_start__type(); },
       [](Root root) { return std::to_string(root.to_start__type().getParent().imp == root.imp); }, "1"},
      {"stop", 5, [](auto& root) { root.to_stop__type(); },
       [](Root root) { return std::to_string(root.to_stop__type().getParent().imp == root.imp); }, "1"},
      {"upgrade", 6, [](auto& root) { root.to_upgrade__type().set_system_name("db"); },
       [](Root root) { return std::string(root.to_upgrade__type().get_system_name()); }, "db"},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    {
      Write::Cstack_management_protocol_command root = owner.as_writeable();
      // root is released at the end of the enclosing block, before finalize checks for open
      // handles.
      c.fill(root);
    }
    owner.finalize();
    Root root = owner.as_readable();
    EXPECT_EQ(static_cast<uint32_t>(root.imp->state_type), c.tag);

    int called = -1;
    int calls = 0;
    auto mark = [&](int index) {
      called = index;
      ++calls;
    };
    // The callbacks are given in tag order 0 to 6; calls and called together catch both a double
    // dispatch and a wrong one.
    root.switchOn_type([&](Read::Cinstance_download) { mark(0); }, [&](Read::Cread_log) { mark(1); },
                       [&](Read::Crestart) { mark(2); }, [&](Read::Crunenv_update) { mark(3); },
                       [&](Read::Cstart) { mark(4); }, [&](Read::Cstop) { mark(5); },
                       [&](Read::Cupgrade) { mark(6); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(called, static_cast<int>(c.tag));
    EXPECT_EQ(c.read_back(root), c.expected);

    // Every other cast is refused.
    const std::function<void()> casts[] = {
        [&] { root.to_instance_download__type(); }, [&] { root.to_read_log__type(); },
        [&] { root.to_restart__type(); },           [&] { root.to_runenv_update__type(); },
        [&] { root.to_start__type(); },             [&] { root.to_stop__type(); },
        [&] { root.to_upgrade__type(); },
    };
    // The casts array is in tag order, so casts[tag] is the cast for state tag.
    for (uint32_t tag = 0; tag < 7; ++tag) {
      if (tag != c.tag) ExpectError(casts[tag], 6, "casting to invalid state");
    }
  }
}

// finalize accepts a root with no state chosen. Dispatch then calls none of the seven callbacks,
// and every cast fails.
TEST(CommandVariants, UnfilledRootDispatchesNothing) {
  Owner owner;
  owner.finalize();
  int calls = 0;
  // One generic lambda serves as all seven callbacks, whatever type each passes.
  auto count = [&](auto) { ++calls; };
  owner.as_readable().switchOn_type(count, count, count, count, count, count, count);
  EXPECT_EQ(calls, 0);
  ExpectError([&] { owner.as_readable().to_start__type(); }, 6, "casting to invalid state");
}

TEST(CommandProperties, ZeroRecordsIsRefusedAndStillCountsAsAssigned) {
  Owner owner;
  {
    Write::Cstack_management_protocol_command root = owner.as_writeable();
    Write::Cread_log log = root.setto_read_log__type();
    // The refused 0 still marks the property as set, so the valid 5 that follows is reported as a
    // reassignment.
    ExpectError([&] { log.set_records(0); }, 5, "illegal value for natural number");
    EXPECT_TRUE(log.imp->isset_records);
    EXPECT_EQ(MisuseOutput<Misuse>([&] { log.set_records(5); }), "Reassigning property: _records\n");
  }
  owner.finalize();
}

TEST(CommandProperties, SecondSystemNameIsAMisuse) {
  Owner owner;
  Write::Cstack_management_protocol_command root = owner.as_writeable();
  Write::Cupgrade upgrade = root.setto_upgrade__type();
  upgrade.set_system_name("web");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { upgrade.set_system_name("db"); }),
            "Reassigning property: _system_name\n");
  // The refused reassignment leaves the first value in place.
  EXPECT_STREQ(upgrade.imp->_system_name.get_unmanaged_string(), "web");
}

TEST(CommandProperties, TextIsCopied) {
  Owner owner;
  {
    char name[] = "web";
    Write::Cstack_management_protocol_command root = owner.as_writeable();
    root.setto_restart__type().set_system_name(name);
    // Changing the caller's buffer after the set must not change the stored name, which read back
    // after finalize is still "web".
    name[0] = 'X';
  }
  owner.finalize();
  EXPECT_STREQ(owner.as_readable().to_restart__type().get_system_name(), "web");
}

// Incomplete nodes released while an Error exists stay quiet: the process goes on.
TEST(CommandChecks, ReleaseWhileAnErrorLivesRunsNoCheck) {
  Owner owner;
  testing::internal::CaptureStdout();
  // set_records(0) throws, and root and log are released while that Error unwinds. Any check
  // output they printed would fail the comparison at the end.
  try {
    Write::Cstack_management_protocol_command root = owner.as_writeable();
    Write::Cread_log log = root.setto_read_log__type();
    log.set_records(0);
  } catch (Error&) {
  }
  {
    // While pending exists, releasing an instance_download node without its system name prints
    // nothing.
    Error pending(Error::io_failure, "pending");
    Owner other;
    Write::Cstack_management_protocol_command root = other.as_writeable();
    Write::Cinstance_download download = root.setto_instance_download__type();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Unwinding released both handles from the try block.
  EXPECT_EQ(owner.root->write_handles, 0);
}

TEST(CommandChecks, FinalizeNamesTheFirstOpenNode) {
  Owner owner;
  {
    Write::Cstack_management_protocol_command kept = owner.as_writeable();
    {
      // This block chooses read_log with 2 records and then closes, while kept still holds the
      // root.
      Write::Cstack_management_protocol_command root = owner.as_writeable();
      root.setto_read_log__type().set_records(2);
    }
    Write::Cread_log log = kept.to_read_log__type();
    // With the root and a child both open, the root is named first. A refused finalize leaves
    // meta_data_processed false.
    EXPECT_EQ(MisuseOutput<Misuse>([&] { owner.finalize(); }),
              "Writable API still open: Cstack_management_protocol_command\n");
    EXPECT_FALSE(owner.meta_data_processed);
  }
  {
    // The root handle from as_writeable() is a temporary, so only the child handle stays open and
    // Cread_log is named.
    Write::Cread_log kept = owner.as_writeable().to_read_log__type();
    EXPECT_EQ(MisuseOutput<Misuse>([&] { owner.finalize(); }), "Writable API still open: Cread_log\n");
    EXPECT_FALSE(owner.meta_data_processed);
  }
  // A count below 0 only comes from handles forged around the API.
  owner.root->_type.p_read_log->write_handles = -1;
  // A negative count is reported as invalid constructor usage rather than an open API, and the
  // count is then restored to 0.
  EXPECT_EQ(MisuseOutput<Misuse>([&] { owner.finalize(); }), "Invalid constructor usage: Cread_log\n");
  owner.root->_type.p_read_log->write_handles = 0;

  owner.finalize();
  EXPECT_TRUE(owner.meta_data_processed);
  // A second finalize after a successful one prints no misuse, and the data stays readable.
  owner.finalize();
  EXPECT_EQ(owner.as_readable().to_read_log__type().get_records(), 2u);
}

}  // namespace
