// The reply message: its states, and the stack names collection with its byte order, its
// full-path duplicate text and its lookup.
#include "image/vantor_protocol_reply/imp___managed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/message_expect.h"

namespace {

using namespace Image::Nvantor_protocol_reply;
using message_test::ExpectError;
using message_test::MisuseOutput;
using Misuse = Imp::DebugPropertyValidationException;
using Owner = ManagedCvantor_protocol_reply;
using WRoot = Write::Cvantor_protocol_reply;
using RRoot = Read::Cvantor_protocol_reply;

// What a client's dispatch makes of a reply, as one line.
std::string describe(RRoot root) {
  // Unlike the binary test's version, success adds "success " before its type.
  std::string seen;
  root.switchOn_status(
      [&](Read::Cfailure failure) { seen += std::string("failure '") + failure.get_reason() + "'"; },
      [&](Read::Csuccess success) {
        seen += "success ";
        success.switchOn_type(
            [&](Read::Cdata data) {
              seen += "data";
              data.iterate_stack_names([&](Read::Cstack_names name) { seen += std::string(" ") + name.getKey(); });
            },
            [&](Read::Cempty) { seen += "empty"; });
      },
      [&](Read::Cupgrade) { seen += "upgrade"; });
  return seen;
}

void fill_names(Owner& owner, std::initializer_list<const char*> keys) {
  // The data handle is released when this function returns, before the caller finalizes.
  Write::Cdata data = owner.as_writeable().setto_success__status().setto_data__type();
  for (const char* key : keys) data.createEntryIn_stack_names(key);
}

TEST(ReplyStates, DispatchToExactlyTheChosenState) {
  struct Case {
    std::function<void(WRoot&)> fill;
    std::string expected;
  };
  const Case cases[] = {
      {[](WRoot& root) { root.setto_failure__status().set_reason("no such stack"); }, "failure 'no such stack'"},
      {[](WRoot& root) { root.setto_failure__status().set_reason(""); }, "failure ''"},
      {[](WRoot& root) { root.setto_success__status().setto_data__type(); }, "success data"},
      {[](WRoot& root) { root.setto_success__status().setto_empty__type(); }, "success empty"},
      {[](WRoot& root) { root.setto_upgrade__status(); }, "upgrade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh owner per case, since a state group may be chosen only once.
    Owner owner;
    {
      WRoot root = owner.as_writeable();
      c.fill(root);
    }
    owner.finalize();
    EXPECT_EQ(describe(owner.as_readable()), c.expected);
  }
}

TEST(ReplyStates, CastsAndSecondChoices) {
  Owner owner;
  {
    WRoot root = owner.as_writeable();
    // On an unset group, to_ chooses the state; calling to_ for a different state later fails with
    // kind 6.
    Write::Csuccess success = root.to_success__status();
    success.to_empty__type();
    ExpectError([&] { root.to_upgrade__status(); }, 6, "state group already set to other state");
    ExpectError([&] { success.to_data__type(); }, 6, "state group already set to other state");
    // setto_ expects an unset group. Calling it again, even for the same state as with empty
    // below, produces this debug-validation output instead of an error.
    EXPECT_EQ(MisuseOutput<Misuse>([&] { root.setto_failure__status(); }), "Reassigning property: _status\n");
    EXPECT_EQ(MisuseOutput<Misuse>([&] { success.setto_empty__type(); }), "Reassigning property: _type\n");
  }
  owner.finalize();
  RRoot root = owner.as_readable();
  // After finalize, to_ only casts: a state other than the chosen one fails with "casting to
  // invalid state".
  Read::Cempty empty = root.to_success__status().to_empty__type();
  // Empty's parent is success, and success's parent is the root.
  EXPECT_EQ(empty.getParent().getParent().imp, root.imp);
  ExpectError([&] { root.to_failure__status(); }, 6, "casting to invalid state");
  ExpectError([&] { root.to_success__status().to_data__type(); }, 6, "casting to invalid state");

  // A separate owner, because the first one is already finalized.
  Owner failed;
  Write::Cfailure failure = failed.as_writeable().setto_failure__status();
  failure.set_reason("x");
  EXPECT_EQ(MisuseOutput<Misuse>([&] { failure.set_reason("y"); }), "Reassigning property: _reason\n");
}

TEST(ReplyStackNames, IterateInUnsignedByteOrder) {
  // Byte 200 sorts after 'z' (122), and 'B' (66) before 'a' (97), so keys follow unsigned byte
  // values.
  const char high[] = {static_cast<char>(200), 0};
  Owner owner;
  fill_names(owner, {"b", high, "a", "z", "B"});
  owner.finalize();
  EXPECT_EQ(describe(owner.as_readable()), std::string("success data B a b z ") + high);

  Read::Cdata data = owner.as_readable().to_success__status().to_data__type();
  // Every entry's parent is the data node that holds the collection.
  data.iterate_stack_names([&](Read::Cstack_names name) { EXPECT_EQ(name.getParent().imp, data.imp); });
}

TEST(ReplyStackNames, DuplicateKeyNamesTheFullPath) {
  Owner owner;
  {
    Write::Cdata data = owner.as_writeable().setto_success__status().setto_data__type();
    data.createEntryIn_stack_names("b");
    ExpectError([&] { data.createEntryIn_stack_names("b"); }, 1,
                "entry already exists: 'b' at path "
                "''vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names''");
    // Unlike createEntryIn, this returns the existing entry for a key already present.
    Write::Cstack_names first = data.createEntryIfNotExistsIn_stack_names("a");
    Write::Cstack_names again = data.createEntryIfNotExistsIn_stack_names("a");
    EXPECT_EQ(first.imp, again.imp);
    // Both live handles count on the one entry.
    EXPECT_EQ(again.imp->write_handles, 2);
  }
  owner.finalize();
  EXPECT_EQ(describe(owner.as_readable()), "success data a b");
}

TEST(ReplyStackNames, FindEntryNamesOnlyTheCollection) {
  Owner owner;
  fill_names(owner, {"web"});
  owner.finalize();
  Imp::Cdata* data = owner.root->_status.p_success->_type.p_data;
  EXPECT_STREQ(data->_stack_names_findEntry("web")->key.get_unmanaged_string(), "web");
  // An error from findEntry on the node gives kind 0 and a path naming only the collection, not
  // the full path from the root.
  ExpectError([&] { data->_stack_names_findEntry("we"); }, 0, "entry not found: 'we' at path ''stack names''");

  std::string visited;
  // The callback gets the key and the entry, whose parent is data.
  data->_stack_names_iterate([&](const char* key, Imp::Cstack_names* entry) {
    EXPECT_EQ(entry->parent, data);
    visited += key;
  });
  EXPECT_EQ(visited, "web");
}

}  // namespace
