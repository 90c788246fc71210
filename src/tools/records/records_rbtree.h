/* Red-black trees behind the collections of the tools' record types.
 *
 * One implementation for every entry type: an entry type E has the members
 *   char* key; E* left; E* right; uint8_t colour;   (colour 1 red, 0 black)
 * Trees hold no memory of their own: entries live in the document's arena and the tree only
 * links them. Entries are ordered by their keys in strcmp's order (records_key_compare); between
 * entries with equal keys the one at the lower address counts as smaller, so every linked entry
 * has a unique place.
 *
 * Nothing here allocates. Recursion depth is bounded by the tree's height (at most twice the
 * binary logarithm of the entry count). */
#pragma once

#include <stdint.h>
#include <string.h>

#include <functional>
#include <type_traits>

#include "runtime/require.h"

enum : uint8_t { RECORDS_BLACK = 0, RECORDS_RED = 1 };

enum : int16_t { RECORDS_PREORDER = 0, RECORDS_INORDER = 1, RECORDS_POSTORDER = 2 };

/* The deepest tree an iterator can walk. A red-black tree reaches it only beyond 2^64 entries. */
constexpr int records_max_depth = 128;

/* Iterator state. The layout is fixed: callers outside this header only know its size. */
template <class E>
struct records_iterator_t {
  E* current;
  uint8_t visited[records_max_depth];
  E* trail[records_max_depth];
  int16_t depth;
  int16_t order;
  E* match;
  int (*match_compare)(E*, E*);
};

/* strcmp's order, bytes taken as unsigned: below zero when a sorts first. Inline, because keys are
 * short and a call per step of a descent cost more than the comparison itself. */
inline int records_key_compare(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    x++;
    y++;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}

template <class E>
int records_compare(const E* a, const E* b) {
  int c = records_key_compare(a->key, b->key);
  if (c != 0) return c;
  if (a == b) return 0;
  return std::less<const E*>()(a, b) ? -1 : 1;
}

template <class E>
bool records_is_red(const E* e) {
  return e != nullptr && e->colour == RECORDS_RED;
}

namespace records_detail {

template <class E>
void rotate_left(E** slot) {
  E* p = *slot;
  E* r = p->right;
  p->right = r->left;
  r->left = p;
  *slot = r;
}

template <class E>
void rotate_right(E** slot) {
  E* p = *slot;
  E* l = p->left;
  p->left = l->right;
  l->right = p;
  *slot = l;
}

/* Repairs a red child with a red grandchild below *slot, after an insertion into one side. */
template <class E>
void fix_insert(E** slot, bool went_left) {
  E* g = *slot;
  E* p = went_left ? g->left : g->right;
  E* u = went_left ? g->right : g->left;
  if (!records_is_red(p)) return;
  if (!records_is_red(p->left) && !records_is_red(p->right)) return;
  if (records_is_red(u)) {
    g->colour = RECORDS_RED;
    p->colour = RECORDS_BLACK;
    u->colour = RECORDS_BLACK;
    return;
  }
  if (went_left) {
    if (records_is_red(p->right)) rotate_left(&g->left);
    rotate_right(slot);
  } else {
    if (records_is_red(p->left)) rotate_right(&g->right);
    rotate_left(slot);
  }
  (*slot)->colour = RECORDS_BLACK;
  g->colour = RECORDS_RED;
}

/* Links make()'s entry where key belongs, unless an entry with key is linked already; make runs
 * only then. Returns the new entry, or null. One descent serves the test and the insertion. */
template <class E, class Make>
E* insert_unique(E** slot, const char* key, Make& make) {
  E* t = *slot;
  if (t == nullptr) {
    E* e = make();
    e->left = nullptr;
    e->right = nullptr;
    e->colour = RECORDS_RED;
    *slot = e;
    return e;
  }
  int c = records_key_compare(key, t->key);
  if (c == 0) return nullptr;
  E** below = c < 0 ? &t->left : &t->right;
  E* e = insert_unique(below, key, make);
  // Most levels need no repair: test for a red pair here rather than in a call per level.
  E* p = *below;
  if (e != nullptr && records_is_red(p) && (records_is_red(p->left) || records_is_red(p->right))) {
    fix_insert(slot, c < 0);
  }
  return e;
}

template <class E>
void insert(E** slot, E* e) {
  if (*slot == nullptr) {
    *slot = e;
    return;
  }
  E* t = *slot;
  bool left = records_compare(e, t) < 0;
  insert(left ? &t->left : &t->right, e);
  fix_insert(slot, left);
}

/* The subtree on one side of *slot lost one black level; returns whether *slot's subtree did. */
template <class E>
bool fix_shrunk(E** slot, bool left_shrunk) {
  E* p = *slot;
  E* s = left_shrunk ? p->right : p->left;
  if (records_is_red(s)) {
    // Turn the red sibling into the parent so that the shrunk side gets a black sibling.
    if (left_shrunk) rotate_left(slot); else rotate_right(slot);
    s->colour = RECORDS_BLACK;
    p->colour = RECORDS_RED;
    fix_shrunk(left_shrunk ? &s->left : &s->right, left_shrunk);
    return false;
  }
  E* near = left_shrunk ? s->left : s->right;
  E* far = left_shrunk ? s->right : s->left;
  if (!records_is_red(near) && !records_is_red(far)) {
    s->colour = RECORDS_RED;
    if (p->colour == RECORDS_RED) {
      p->colour = RECORDS_BLACK;
      return false;
    }
    return true;
  }
  uint8_t colour = p->colour;
  if (!records_is_red(far)) {
    if (left_shrunk) rotate_right(&p->right); else rotate_left(&p->left);
    s = near;
    far = left_shrunk ? s->right : s->left;
  }
  if (left_shrunk) rotate_left(slot); else rotate_right(slot);
  s->colour = colour;
  p->colour = RECORDS_BLACK;
  far->colour = RECORDS_BLACK;
  return false;
}

/* Takes the entry whose subtree *slot is out of a tree; returns whether a black level was lost. */
template <class E>
bool lift_out(E** slot, E* replacement) {
  E* t = *slot;
  *slot = replacement;
  if (t->colour == RECORDS_RED) return false;
  if (records_is_red(replacement)) {
    replacement->colour = RECORDS_BLACK;
    return false;
  }
  return true;
}

template <class E>
bool remove_largest(E** slot, E** largest) {
  E* t = *slot;
  if (t->right != nullptr) {
    return remove_largest(&t->right, largest) && fix_shrunk(slot, false);
  }
  *largest = t;
  return lift_out(slot, t->left);
}

/* Removes the very entry e; returns whether the subtree lost a black level. */
template <class E>
bool remove(E** slot, E* e) {
  E* t = *slot;
  if (t == nullptr) return false;
  if (t != e) {
    bool left = records_compare(e, t) < 0;
    return remove(left ? &t->left : &t->right, e) && fix_shrunk(slot, left);
  }
  if (t->left == nullptr) return lift_out(slot, t->right);
  E* largest = nullptr;
  bool shrunk = remove_largest(&t->left, &largest);
  largest->left = t->left;
  largest->right = t->right;
  largest->colour = t->colour;
  *slot = largest;
  return shrunk && fix_shrunk(slot, true);
}

template <class E>
bool wanted(const records_iterator_t<E>* it, E* e) {
  return it->match == nullptr || it->match_compare(it->match, e) == 0;
}

template <class E>
void push(records_iterator_t<E>* it, E* e) {
  TOOLS_REQUIRE(it->depth < records_max_depth);
  it->trail[it->depth] = e;
  it->visited[it->depth] = 0;
  it->depth++;
}

}  // namespace records_detail

/* Links e into the tree; its children are cleared first. Equal keys are allowed. */
template <class E>
void records_rb_add(E** tree, E* e) {
  e->left = nullptr;
  e->right = nullptr;
  e->colour = RECORDS_RED;
  records_detail::insert(tree, e);
  (*tree)->colour = RECORDS_BLACK;
}

/* Links the entry that make() returns unless an entry with key is in the tree; make is called
 * only then, and its entry must carry a copy of key. Returns the new entry, or null. */
template <class E, class Make>
E* records_rb_add_unique(E** tree, const char* key, Make make) {
  E* e = records_detail::insert_unique(tree, key, make);
  if (e != nullptr) (*tree)->colour = RECORDS_BLACK;
  return e;
}

/* Unlinks the very entry e. An entry that is not in the tree changes nothing. */
template <class E>
void records_rb_delete(E** tree, E* e) {
  records_detail::remove(tree, e);
  if (*tree != nullptr) (*tree)->colour = RECORDS_BLACK;
}

/* The entry with this key, or null. */
template <class E>
E* records_rb_find_key(E* tree, const char* key) {
  while (tree != nullptr) {
    int c = records_key_compare(key, tree->key);
    if (c == 0) return tree;
    tree = c < 0 ? tree->left : tree->right;
  }
  return nullptr;
}

/* 1 when this very entry is linked into the tree. */
template <class E>
int records_rb_is_member(E* tree, E* e) {
  while (tree != nullptr) {
    if (tree == e) return 1;
    tree = records_compare(e, tree) < 0 ? tree->left : tree->right;
  }
  return 0;
}

template <class E>
uint64_t records_rb_len(const E* tree) {
  if (tree == nullptr) return 0;
  return 1 + records_rb_len<E>(tree->left) + records_rb_len<E>(tree->right);
}

namespace records_detail {

/* records_it_next for an in-order walk of every entry, the walk of every document's finalize and
 * of the programs' loops: the same steps through the same visit states, with the depth kept in a
 * local instead of reloaded after every store to the trail. */
template <class E>
E* next_inorder(records_iterator_t<E>* it) {
  int depth = it->depth;
  while (depth > 0) {
    int i = depth - 1;
    E* e = it->trail[i];
    uint8_t state = it->visited[i];
    E* child = nullptr;
    if (state <= 1) {
      it->visited[i] = 2;
      child = e->left;
      if (child == nullptr) state = 2;
    }
    if (state == 2) {
      it->visited[i] = 3;
      it->depth = static_cast<int16_t>(depth);
      return it->current = e;
    }
    if (state == 3) {
      it->visited[i] = 4;
      child = e->right;
    }
    if (child != nullptr) {
      TOOLS_REQUIRE(depth < records_max_depth);
      it->trail[depth] = child;
      it->visited[depth] = 0;
      depth++;
    } else if (state >= 3) {
      depth--;
    }
  }
  it->depth = 0;
  return it->current = nullptr;
}

}  // namespace records_detail

/* The next entry in the iterator's order, or null after the last. Without recursion. */
template <class E>
E* records_it_next(records_iterator_t<E>* it) {
  using records_detail::push;
  using records_detail::wanted;
  if (it->order == RECORDS_INORDER && it->match == nullptr) return records_detail::next_inorder(it);
  while (it->depth > 0) {
    int i = it->depth - 1;
    E* e = it->trail[i];
    // With a match, only subtrees that can hold equal entries are entered.
    int c = it->match == nullptr ? 0 : it->match_compare(it->match, e);
    switch (it->visited[i]++) {
      case 0:
        if (it->order == RECORDS_PREORDER && wanted(it, e)) return it->current = e;
        break;
      case 1:
        if (e->left != nullptr && c <= 0) push(it, e->left);
        break;
      case 2:
        if (it->order == RECORDS_INORDER && wanted(it, e)) return it->current = e;
        break;
      case 3:
        if (e->right != nullptr && c >= 0) push(it, e->right);
        break;
      default:
        it->depth--;
        if (it->order == RECORDS_POSTORDER && wanted(it, e)) return it->current = e;
        break;
    }
  }
  return it->current = nullptr;
}

/* Starts an iteration over tree in the given order; match, when set, restricts it to the entries
 * that compare equal to match under compare. Returns the first entry, or null. */
template <class E>
E* records_it_start(records_iterator_t<E>* it, std::type_identity_t<E>* tree, int16_t order,
                    std::type_identity_t<E>* match,
                    int (*compare)(std::type_identity_t<E>*, std::type_identity_t<E>*)) {
  memset(static_cast<void*>(it), 0, sizeof *it);
  it->order = order;
  it->match = match;
  it->match_compare = compare;
  if (tree != nullptr) records_detail::push(it, tree);
  return records_it_next(it);
}

/* The tree's black height, or -1 when it breaks a red-black rule or the key order. */
template <class E>
int records_rb_black_height(const E* tree) {
  if (tree == nullptr) return 1;
  if (records_is_red(tree) && (records_is_red(tree->left) || records_is_red(tree->right))) return -1;
  if (tree->left != nullptr && records_compare(tree->left, tree) > 0) return -1;
  if (tree->right != nullptr && records_compare(tree->right, tree) < 0) return -1;
  int l = records_rb_black_height<E>(tree->left);
  int r = records_rb_black_height<E>(tree->right);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (tree->colour == RECORDS_BLACK ? 1 : 0);
}
