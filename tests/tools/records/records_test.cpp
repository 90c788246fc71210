// The record style shared by the tools' documents: properties, collections, failure texts and
// the red-black trees under the collections.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "records/generated/data___stables.h"
#include "records/generated/image___archive_index.h"
#include "records/generated/image___version_info.h"
#include "records/records_support.h"

namespace {

using vi_root_t = image___version_info___root_t;
using vi_entry_t = image___version_info___root___system_types_t;
using ix_root_t = image___archive_index___root_t;
using ix_entry_t = image___archive_index___root___packages_t;
using st_root_t = data___stables___root_t;
using st_type_t = data___stables___root___system_types_t;
using st_major_t = data___stables___root___system_types___majors_t;

// Fixture owning one version-info document: arena first, then the root taken from it. The
// destructor destroys the arena, so every entry pointer from a test lives only as long as the
// test.
class VersionDoc : public ::testing::Test {
 protected:
  dympage_t* arena = image___version_info___create_allocator_f();
  vi_root_t* root = image___version_info___root_t___allocate_f(arena);
  ~VersionDoc() override { image___version_info___destroy_allocator_f(arena); }

  // Adds a system-type entry by key. Returns nullptr when the key is already present, with the
  // reason in root->error.
  vi_entry_t* create(const char* key) {
    return image___version_info___root_t___system_types___iwrite_create_entry(arena, root, key);
  }

  // Collects keys in iterator order, which these tests expect to be unsigned byte order.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    alignas(8) unsigned char it[image___version_info___root___system_types_t___it_bsize];
    for (const vi_entry_t* e = image___version_info___root___system_types_t___cit_init(root->system_types.tree, it);
         e != nullptr; e = image___version_info___root___system_types_t___cit_next(it)) {
      out.push_back(e->key);
    }
    return out;
  }
};

TEST_F(VersionDoc, NewRootIsEmptyAndPointsToItself) {
  // A fresh root refers to itself through self and has no error, no assigned property and an empty
  // collection.
  EXPECT_EQ(root->self, root);
  EXPECT_EQ(root->error, nullptr);
  EXPECT_EQ(root->platform_version.assigned, 0);
  EXPECT_EQ(root->platform_version.text, nullptr);
  EXPECT_EQ(root->system_types.tree, nullptr);
  EXPECT_EQ(root->system_types.count, 0u);
  alignas(8) unsigned char it[image___version_info___root___system_types_t___it_bsize];
  // Iterating an empty (null) tree yields nothing at once.
  EXPECT_EQ(image___version_info___root___system_types_t___it_init(root->system_types.tree, it), nullptr);
}

TEST_F(VersionDoc, EntriesIterateInByteOrderWhateverTheInsertionOrder) {
  // The orders mix case, UTF-8, control and high bytes, and prefix pairs such as "z"/"zz". Sorting
  // must therefore be by unsigned bytes, with a prefix first.
  const std::vector<std::vector<std::string>> orders = {
      {"b", "a", "c"},
      {"web", "db", "Web", "\xC3\xA9t\xC3\xA9", "z", "\x7F", "a b", "ab"},
      {"\xFF", "\x80", "\x01", "zz", "z"},
  };
  for (const auto& order : orders) {
    // Each order gets its own arena and root, destroyed at the end of the pass, so keys never
    // collide between orders.
    dympage_t* a = image___version_info___create_allocator_f();
    vi_root_t* r = image___version_info___root_t___allocate_f(a);
    for (const auto& key : order) {
      ASSERT_NE(image___version_info___root_t___system_types___iwrite_create_entry(a, r, key.c_str()), nullptr);
    }
    std::vector<std::string> expected = order;
    // Byte order: bytes above 127 sort after every ASCII byte.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
      });
    });
    std::vector<std::string> got;
    alignas(8) unsigned char it[image___version_info___root___system_types_t___it_bsize];
    for (vi_entry_t* e = image___version_info___root___system_types_t___it_init(r->system_types.tree, it); e != nullptr;
         e = image___version_info___root___system_types_t___it_next(it)) {
      got.push_back(e->key);
      // Every entry records the root that owns it.
      EXPECT_EQ(e->owner, r);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(r->system_types.count, order.size());
    image___version_info___destroy_allocator_f(a);
  }
}

TEST_F(VersionDoc, DuplicateEntryFailsAndChangesNothingButError) {
  vi_entry_t* web = create("web");
  ASSERT_NE(web, nullptr);
  uint64_t unused = dympage_overhead(arena);
  EXPECT_EQ(create("web"), nullptr);
  EXPECT_EQ(dympage_overhead(arena), unused);  // nothing was taken from the arena
  // The error text names the collection the duplicate was refused from.
  EXPECT_STREQ(root->error, "duplicate entry in collection: system_types");
  EXPECT_EQ(root->system_types.count, 1u);
  // The original entry stays findable; the failed duplicate neither replaced nor shadowed it.
  EXPECT_EQ(image___version_info___root___system_types_t___find_f(root, "web"), web);
}

// find_f and its const form find_cf both need an exact byte match. A different case, a prefix or a
// trailing space finds nothing.
TEST_F(VersionDoc, FindComparesBytes) {
  vi_entry_t* web = create("web");
  EXPECT_EQ(image___version_info___root___system_types_t___find_f(root, "web"), web);
  EXPECT_EQ(image___version_info___root___system_types_t___find_cf(root, "Web"), nullptr);
  EXPECT_EQ(image___version_info___root___system_types_t___find_cf(root, "we"), nullptr);
  EXPECT_EQ(image___version_info___root___system_types_t___find_cf(root, "web "), nullptr);
}

// Keys order as strcmp orders them: bytes unsigned, a prefix first.
TEST(KeyCompare, SignMatchesStrcmp) {
  // Digit strings compare as text, not as numbers: "10" sorts before "9" because '1' < '9', and
  // "2" after "10".
  const char* pairs[][2] = {
      {"", ""},       {"", "a"},         {"a", "a"},      {"a", "b"},         {"ab", "a"},
      {"web", "Web"}, {"\x7F", "\x80"}, {"\xFF", "z"},   {"\xC3\xA9", "\xC3\xA8"}, {"a\x80", "a\x01"},
      {"system-type-000017", "system-type-000170"},      {"10", "9"},        {"2", "10"},
  };
  // Only signs are compared, since strcmp may return any negative or positive value; this maps
  // each to -1, 0 or 1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& p : pairs) {
    // Both argument orders are checked, so an asymmetric comparison cannot pass.
    EXPECT_EQ(sign(records_key_compare(p[0], p[1])), sign(strcmp(p[0], p[1]))) << p[0] << " / " << p[1];
    EXPECT_EQ(sign(records_key_compare(p[1], p[0])), sign(strcmp(p[1], p[0]))) << p[1] << " / " << p[0];
  }
}

TEST_F(VersionDoc, FindAndDuplicatesSeeHighBytes) {
  for (const char* key : {"\x80", "\xFF", "\x7F", "a\xFF", "a\x80"}) ASSERT_NE(create(key), nullptr);
  // 'a' is 0x61, below 0x7F, so both keys starting with 'a' come first. Among keys sharing a first
  // byte, the second byte decides.
  EXPECT_EQ(keys(), (std::vector<std::string>{"a\x80", "a\xFF", "\x7F", "\x80", "\xFF"}));
  EXPECT_STREQ(image___version_info___root___system_types_t___find_cf(root, "a\xFF")->key, "a\xFF");
  // "a\x81" falls between two present keys but matches neither.
  EXPECT_EQ(image___version_info___root___system_types_t___find_cf(root, "a\x81"), nullptr);
  EXPECT_EQ(create("\x80"), nullptr);
  // "\x80\x80" differs from "\x80" only in length, so it is a new key.
  EXPECT_NE(create("\x80\x80"), nullptr);
}

TEST_F(VersionDoc, KeyIsCopiedUpToItsFirstNul) {
  std::string key("we\0b", 4);
  // allocate_f is given an explicit length of 2, so only "we" becomes the entry's key.
  vi_entry_t* e = image___version_info___root___system_types_t___allocate_f(arena, root, key.c_str(), 2);
  EXPECT_STREQ(e->key, "we");
  // The key is a separate copy, not the caller's buffer.
  EXPECT_NE(e->key, key.c_str());
  // create then returns nullptr for "we", as it does for a key already in the collection.
  EXPECT_EQ(create("we"), nullptr);
}

TEST_F(VersionDoc, TextPropertyIsAssignedOnce) {
  char text[] = "1.0";
  // set returns 0 on the first assignment. Any later set returns -1 and leaves the first text and
  // length.
  ASSERT_EQ(image___version_info___root_t___platform_version___iwrite_set(arena, root, text), 0);
  text[0] = '9';  // the property holds its own copy
  EXPECT_EQ(image___version_info___root_t___platform_version___iwrite_set(arena, root, "2.0"), -1);
  EXPECT_STREQ(root->error, "reassigning property: platform_version");
  EXPECT_STREQ(root->platform_version.text, "1.0");
  EXPECT_EQ(root->platform_version.length, 3u);

  vi_entry_t* web = create("web");
  // iwrite_alloc assigns the property a fresh block of the requested length instead of copying
  // text. The block is 8-aligned and zero-filled, including one byte past the length.
  char* block = image___version_info___root___system_types_t___version___iwrite_alloc(arena, web, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
  EXPECT_EQ(std::string(block, 5), std::string(5, '\0'));
  // Once alloc has assigned the property, neither alloc nor set can assign it again.
  EXPECT_EQ(image___version_info___root___system_types_t___version___iwrite_alloc(arena, web, 1), nullptr);
  EXPECT_STREQ(root->error, "reassigning property: version");
  EXPECT_EQ(image___version_info___root___system_types_t___version___iwrite_set(arena, web, "x"), -1);
  // The text still points at alloc's block, with length 4.
  EXPECT_EQ(web->version.text, block);
  EXPECT_EQ(web->version.length, 4u);
}

TEST_F(VersionDoc, UnlinkRemovesOnlyAPresentKey) {
  for (const char* key : {"a", "b", "c", "d"}) create(key);
  // unlink_f removes the entry with that key and lowers count.
  image___version_info___root___system_types_t___unlink_f(root, "b");
  EXPECT_EQ(root->system_types.count, 3u);
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "c", "d"}));
  // Removing an absent key, with either unlink form, changes nothing.
  image___version_info___root___system_types_t___unlink_f(root, "b");
  image___version_info___root_t___system_types___iwrite_unlink_entry(arena, root, "zz");
  EXPECT_EQ(root->system_types.count, 3u);
  image___version_info___root_t___system_types___iwrite_unlink_entry(arena, root, "a");
  EXPECT_EQ(keys(), (std::vector<std::string>{"c", "d"}));
  // A removed key can be created again.
  EXPECT_NE(create("b"), nullptr);
  EXPECT_EQ(keys(), (std::vector<std::string>{"b", "c", "d"}));
}

// Global because the warning hook takes a capture-free lambda, which reaches this vector and the
// watched root only through static storage. It is cleared at the start of the test that uses it.
std::vector<std::string> warnings;

TEST_F(VersionDoc, WarningSeesEachFailureBeforeErrorHoldsIt) {
  warnings.clear();
  static vi_root_t* watched;
  watched = root;
  // The capture-free lambda converts to a plain function pointer. As the expected strings show,
  // the hook runs before error takes the new text.
  root->warning = [](const char* text) {
    // The previous failure is still in error when the next one is announced.
    warnings.push_back(std::string(text) + " | " + (watched->error ? watched->error : "(none)"));
  };
  create("web");
  create("web");
  image___version_info___root_t___platform_version___iwrite_set(arena, root, "1");
  image___version_info___root_t___platform_version___iwrite_set(arena, root, "2");
  // Each entry pairs a new failure with the error held at that moment: none for the first, the
  // duplicate text for the second.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "duplicate entry in collection: system_types | (none)",
                          "reassigning property: platform_version | duplicate entry in collection: system_types",
                      }));
  // error ends up holding the latest failure.
  EXPECT_STREQ(root->error, "reassigning property: platform_version");
}

TEST(ArchiveIndexDoc, NaturalNumbersStartAtOne) {
  dympage_t* arena = image___archive_index___create_allocator_f();
  ix_root_t* root = image___archive_index___root_t___allocate_f(arena);
  ix_entry_t* e = image___archive_index___root_t___packages___iwrite_create_entry(arena, root, "bin/app");
  // Values below 1 are refused by both setters and leave the property unassigned.
  for (int64_t bad : {int64_t{0}, int64_t{-5}, INT64_MIN}) {
    // Cleared on each pass so the check below sees this pass's failure, not a leftover one.
    root->error = nullptr;
    EXPECT_EQ(image___archive_index___root___packages_t___offset___iwrite_set(arena, e, bad), -1);
    EXPECT_STREQ(root->error, "illegal value for natural number");
    EXPECT_EQ(e->offset.assigned, 0);
    EXPECT_EQ(image___archive_index___root___packages_t___size___iwrite_set(arena, e, bad), -1);
    EXPECT_EQ(e->size.assigned, 0);
  }
  // The accepted range is 1 to INT64_MAX, and both ends succeed.
  EXPECT_EQ(image___archive_index___root___packages_t___offset___iwrite_set(arena, e, 1), 0);
  EXPECT_EQ(image___archive_index___root___packages_t___size___iwrite_set(arena, e, INT64_MAX), 0);
  EXPECT_EQ(e->offset.value, 1);
  EXPECT_EQ(e->size.value, INT64_MAX);
  // A second set fails even with a legal value and keeps the first one.
  EXPECT_EQ(image___archive_index___root___packages_t___size___iwrite_set(arena, e, 7), -1);
  EXPECT_STREQ(root->error, "reassigning property: size");
  EXPECT_EQ(image___archive_index___root___packages_t___offset___iwrite_set(arena, e, 7), -1);
  EXPECT_STREQ(root->error, "reassigning property: offset");
  EXPECT_EQ(e->size.value, INT64_MAX);
  EXPECT_EQ(image___archive_index___root_t___packages___iwrite_create_entry(arena, root, "bin/app"), nullptr);
  EXPECT_STREQ(root->error, "duplicate entry in collection: packages");
  image___archive_index___destroy_allocator_f(arena);
}

TEST(StablesDoc, NestedCollectionsReportToTheRoot) {
  dympage_t* arena = data___stables___create_allocator_f();
  st_root_t* root = data___stables___root_t___allocate_f(arena);
  st_type_t* web = data___stables___root_t___system_types___iwrite_create_entry(arena, root, "web");
  st_type_t* db = data___stables___root_t___system_types___iwrite_create_entry(arena, root, "db");
  // majors is a collection inside each system-type entry. Its entries' owner is that entry, not
  // the root.
  st_major_t* three = data___stables___root___system_types_t___majors___iwrite_create_entry(arena, web, "3");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->owner, web);
  // The same major under another system type is another collection.
  EXPECT_NE(data___stables___root___system_types_t___majors___iwrite_create_entry(arena, db, "3"), nullptr);
  // A duplicate in a nested collection still reports to the root's error, which names majors.
  EXPECT_EQ(data___stables___root___system_types_t___majors___iwrite_create_entry(arena, web, "3"), nullptr);
  EXPECT_STREQ(root->error, "duplicate entry in collection: majors");
  EXPECT_EQ(data___stables___root___system_types___majors_t___stable___iwrite_set(arena, three, "14"), 0);
  EXPECT_EQ(data___stables___root___system_types___majors_t___stable___iwrite_set(arena, three, "15"), -1);
  EXPECT_STREQ(root->error, "reassigning property: stable");
  // finalize runs before the lookups below.
  data___stables___finalize_f(root);

  const st_type_t* found = data___stables___root___system_types_t___find_cf(root, "web");
  ASSERT_EQ(found, web);
  const st_major_t* major = data___stables___root___system_types___majors_t___find_cf(found, "3");
  ASSERT_NE(major, nullptr);
  EXPECT_STREQ(major->stable.text, "14");
  // web holds one major; db's "3" is counted in db's own collection.
  EXPECT_EQ(web->majors.count, 1u);
  EXPECT_EQ(root->system_types.count, 2u);
  data___stables___destroy_allocator_f(arena);
}

// A tree of entries outside any document, for the tree functions alone.
ix_entry_t* make_entry(std::vector<ix_entry_t>& pool, size_t i, const char* key) {
  // Each slot is reset to a zeroed entry, so no links from an earlier tree remain. key points at a
  // literal that must never be written. The tree holds pool addresses, so the pool is sized once
  // and never resized.
  pool[i] = ix_entry_t{};
  pool[i].key = const_cast<char*>(key);
  return &pool[i];
}

// Walks the tree with the iterator kind chosen by init, checking that it_current agrees with each
// entry returned.
std::vector<ix_entry_t*> walk(ix_entry_t* (*init)(sglib_image___archive_index___root___packages_t_iterator*, ix_entry_t*),
                              ix_entry_t* tree) {
  std::vector<ix_entry_t*> out;
  sglib_image___archive_index___root___packages_t_iterator it;
  for (ix_entry_t* e = init(&it, tree); e != nullptr; e = sglib_image___archive_index___root___packages_t_it_next(&it)) {
    EXPECT_EQ(sglib_image___archive_index___root___packages_t_it_current(&it), e);
    out.push_back(e);
  }
  return out;
}

TEST(RedBlackTree, OrdersOfIteration) {
  std::vector<ix_entry_t> pool(7);
  ix_entry_t* tree = nullptr;
  const char* keys[] = {"d", "b", "f", "a", "c", "e", "g"};
  for (size_t i = 0; i < 7; i++) sglib_image___archive_index___root___packages_t_add(&tree, make_entry(pool, i, keys[i]));
  auto names = [](const std::vector<ix_entry_t*>& v) {
    std::string s;
    for (auto* e : v) s += e->key;
    return s;
  };
  // Inserted in this order the tree is perfectly balanced with d at the top.
  EXPECT_EQ(names(walk(sglib_image___archive_index___root___packages_t_it_init_inorder, tree)), "abcdefg");
  // Preorder visits a node before its subtrees; postorder visits it after them.
  EXPECT_EQ(names(walk(sglib_image___archive_index___root___packages_t_it_init_preorder, tree)), "dbacfeg");
  EXPECT_EQ(names(walk(sglib_image___archive_index___root___packages_t_it_init_postorder, tree)), "acbegfd");
  // The plain it_init of this tree gives the postorder sequence, unlike the document's cit_init,
  // which visits in key order.
  EXPECT_EQ(names(walk(sglib_image___archive_index___root___packages_t_it_init, tree)), "acbegfd");
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_len(tree), 7u);
}

TEST(RedBlackTree, EqualKeysOrderByAddressAndMembershipIsByIdentity) {
  std::vector<ix_entry_t> pool(6);
  ix_entry_t* tree = nullptr;
  const char* keys[] = {"k", "a", "k", "z", "k", "b"};
  // The three "k" entries are pool slots 0, 2 and 4, added in the order 4, 0, 2. The walk below
  // still visits them by address, which here is slot order.
  for (size_t i : {4u, 1u, 0u, 3u, 2u, 5u}) sglib_image___archive_index___root___packages_t_add(&tree, make_entry(pool, i, keys[i]));
  // A positive black height is the check these tests use for a valid red-black tree.
  EXPECT_GT(records_rb_black_height(tree), 0);

  sglib_image___archive_index___root___packages_t_iterator it;
  std::vector<ix_entry_t*> equal;
  // With a null comparator, the tree's own ordering decides equality, so all three "k" entries are
  // visited.
  for (ix_entry_t* e = sglib_image___archive_index___root___packages_t_it_init_on_equal(&it, tree, nullptr, &pool[2]);
       e != nullptr; e = sglib_image___archive_index___root___packages_t_it_next(&it)) {
    equal.push_back(e);
  }
  EXPECT_EQ(equal, (std::vector<ix_entry_t*>{&pool[0], &pool[2], &pool[4]}));

  // A coarser comparison: the first letter against "a" or "b" only.
  auto first_below_c = [](ix_entry_t* x, ix_entry_t* y) { return (y->key[0] < 'c') ? 0 : (x->key[0] < y->key[0] ? -1 : 1); };
  std::vector<std::string> low;
  for (ix_entry_t* e = sglib_image___archive_index___root___packages_t_it_init_on_equal(&it, tree, first_below_c, &pool[1]);
       e != nullptr; e = sglib_image___archive_index___root___packages_t_it_next(&it)) {
    low.push_back(e->key);
  }
  EXPECT_EQ(low, (std::vector<std::string>{"a", "b"}));

  ix_entry_t stranger{};
  stranger.key = const_cast<char*>("k");
  // is_member checks identity: pool[2] is in the tree, but stranger, with the same key, is not.
  // find_member matches by key and returns a "k" entry from the tree.
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_is_member(tree, &pool[2]), 1);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_is_member(tree, &stranger), 0);
  EXPECT_STREQ(sglib_image___archive_index___root___packages_t_find_member(tree, &stranger)->key, "k");

  ix_entry_t* member = nullptr;
  // add_if_not_member finds an equal key, reports it through member and does not add stranger, so
  // the length stays 6.
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_add_if_not_member(&tree, &stranger, &member), 0);
  EXPECT_STREQ(member->key, "k");
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_len(tree), 6u);

  // delete removes that exact node, while pool[0] with the same key stays.
  sglib_image___archive_index___root___packages_t_delete(&tree, &pool[2]);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_is_member(tree, &pool[2]), 0);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_is_member(tree, &pool[0]), 1);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_len(tree), 5u);
  EXPECT_GT(records_rb_black_height(tree), 0);

  ix_entry_t absent{};
  absent.key = const_cast<char*>("q");
  // absent is not in the tree, so the call returns 0 and sets member to nullptr.
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_delete_if_member(&tree, &absent, &member), 0);
  EXPECT_EQ(member, nullptr);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_add_if_not_member(&tree, &absent, &member), 1);
  // absent is added and then removed again, returning the length to 5.
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_delete_if_member(&tree, &absent, &member), 1);
  EXPECT_EQ(member, &absent);
  EXPECT_EQ(sglib_image___archive_index___root___packages_t_len(tree), 5u);
  sglib___image___archive_index___root___packages_t_consistency_check(tree);
}

// Random insertions and removals through the document's operations, checked after every step
// against an ordered set and the red-black rules.
TEST(RedBlackTree, StaysBalancedAndOrderedUnderRandomChanges) {
  // The fixed seed makes a failing step reproducible.
  std::mt19937 random(12345);
  dympage_t* arena = image___archive_index___create_allocator_f();
  ix_root_t* root = image___archive_index___root_t___allocate_f(arena);
  std::set<std::string> model;
  for (int step = 0; step < 4000; step++) {
    // Keys are decimal strings of 0 to 599. Over 4000 steps, inserts of existing keys and removals
    // of absent keys are both frequent.
    std::string key = std::to_string(random() % 600);
    // Two steps in three insert; the rest remove.
    if (random() % 3 != 0) {
      // Both ways of making an entry: the document's find and add, and the single descent.
      ix_entry_t* e = random() % 2 == 0
                          ? image___archive_index___root_t___packages___iwrite_create_entry(arena, root, key.c_str())
                          : records_entry_create<ix_entry_t>(arena, root, &root->packages.tree,
                                                             &root->packages.count, key.c_str());
      // An entry must come back exactly when the key was new to the model.
      EXPECT_EQ(e != nullptr, model.insert(key).second);
    } else {
      image___archive_index___root___packages_t___unlink_f(root, key.c_str());
      model.erase(key);
    }
    // After every step the black height must be valid, the root black and count equal to the
    // model's size.
    int height = records_rb_black_height(root->packages.tree);
    ASSERT_GT(height, 0) << "after step " << step;
    ASSERT_FALSE(records_is_red(root->packages.tree));
    ASSERT_EQ(root->packages.count, model.size());
    // The full key order is compared only every 97 steps. The set of decimal strings is in byte
    // order too, so "10" precedes "9" in both.
    if (step % 97 == 0) {
      std::vector<std::string> got;
      alignas(8) unsigned char it[image___archive_index___root___packages_t___it_bsize];
      for (const ix_entry_t* e = image___archive_index___root___packages_t___cit_init(root->packages.tree, it); e != nullptr;
           e = image___archive_index___root___packages_t___cit_next(it)) {
        got.push_back(e->key);
      }
      ASSERT_EQ(got, std::vector<std::string>(model.begin(), model.end()));
    }
  }
  // Empty it again, in a random order.
  std::vector<std::string> rest(model.begin(), model.end());
  // Shuffled with the same generator, so for a given seed the removal order is fixed.
  std::shuffle(rest.begin(), rest.end(), random);
  for (const auto& key : rest) {
    image___archive_index___root___packages_t___unlink_f(root, key.c_str());
    ASSERT_GT(records_rb_black_height(root->packages.tree), 0);
  }
  // Removing every key leaves a null tree and a zero count.
  EXPECT_EQ(root->packages.tree, nullptr);
  EXPECT_EQ(root->packages.count, 0u);
  image___archive_index___destroy_allocator_f(arena);
}

}  // namespace
