/* Runtime of the tools' generated record types: property records, failure reporting and the
 * arena calls that every document shares. The generated units are thin wrappers over these. */
#pragma once

#include <stdint.h>
#include <string.h>

#include "records/records_rbtree.h"
#include "runtime/dympage.h"
#include "runtime/memory.h"

/* A text property. Unassigned: assigned 0 and text null. text is NUL-terminated and lives in
 * the document's arena; length counts the bytes before the terminator (a text read from a binary
 * record keeps NUL bytes inside it). */
struct records_text_t {
  uint8_t assigned;
  char* text;
  uint64_t length;
};

/* A natural-number property (values from 1 up). Unassigned: assigned 0 and value 0. */
struct records_natural_t {
  uint8_t assigned;
  int64_t value;
};

/* A zeroed block of the arena; nodes use alignment 8. */
inline void* records_allocate_block(dympage_t* arena, uint64_t size, uint64_t alignment) {
  return dympage_alloc(arena, size, alignment);
}

/* Copies text[0..length] (its terminator included) into the arena. */
inline char* records_allocate_text(dympage_t* arena, const char* text, uint64_t length) {
  char* copy = static_cast<char*>(dympage_alloc(arena, tools_add_size(length, 1), 1));
  memcpy(copy, text, length + 1);
  return copy;
}

/* Stores a failure text (a static text) in the root, telling the warning callback first.
 * Returns -1, the failure result of the readers and writers, so that they can return it. */
template <class Root>
int records_fail(Root* root, const char* text) {
  if (root->warning != nullptr) root->warning(text);
  root->error = text;
  return -1;
}

/* REQUIRES: text is not null. */
template <class Root>
int records_text_set(dympage_t* arena, Root* root, records_text_t* property, const char* text,
                     const char* reassigning) {
  if (property->assigned) return records_fail(root, reassigning);
  uint64_t length = strlen(text);
  property->text = records_allocate_text(arena, text, length);
  property->length = length;
  property->assigned = 1;
  return 0;
}

template <class Root>
char* records_text_alloc(dympage_t* arena, Root* root, records_text_t* property, uint64_t length,
                         const char* reassigning) {
  if (property->assigned) {
    records_fail(root, reassigning);
    return nullptr;
  }
  property->text = static_cast<char*>(dympage_alloc(arena, tools_add_size(length, 1), 8));
  property->length = length;
  property->assigned = 1;
  return property->text;
}

template <class Root>
int records_natural_set(Root* root, records_natural_t* property, int64_t value,
                        const char* reassigning) {
  if (property->assigned) return records_fail(root, reassigning);
  if (value < 1) return records_fail(root, "illegal value for natural number");
  property->value = value;
  property->assigned = 1;
  return 0;
}

/* A new entry holding a copy of key[0..key_length], not yet linked. */
template <class E, class Owner>
E* records_entry_new(dympage_t* arena, Owner* owner, const char* key, uint64_t key_length) {
  E* entry = static_cast<E*>(dympage_alloc(arena, sizeof(E), 8));
  entry->key = records_allocate_text(arena, key, key_length);
  entry->owner = owner;
  return entry;
}

/* Makes a new entry of a collection whose tree and count are given; no duplicate test. */
template <class E, class Owner>
E* records_entry_allocate(dympage_t* arena, Owner* owner, E** tree, uint64_t* count,
                          const char* key, uint64_t key_length) {
  E* entry = records_entry_new<E>(arena, owner, key, key_length);
  records_rb_add(tree, entry);
  (*count)++;
  return entry;
}

/* Makes a new entry unless the collection holds key already: then it returns null and takes
 * nothing from the arena. */
template <class E, class Owner>
E* records_entry_create(dympage_t* arena, Owner* owner, E** tree, uint64_t* count,
                        const char* key) {
  E* entry = records_rb_add_unique(
      tree, key, [&] { return records_entry_new<E>(arena, owner, key, strlen(key)); });
  if (entry != nullptr) (*count)++;
  return entry;
}

template <class E>
void records_entry_unlink(E** tree, uint64_t* count, const char* key) {
  E* entry = records_rb_find_key(*tree, key);
  if (entry == nullptr) return;
  records_rb_delete(tree, entry);
  (*count)--;
}
