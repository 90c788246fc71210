// Shared machinery of the generated message APIs.
//
// Every message namespace (Imp, Read, Write, Meta and the owner ManagedC<root>) is generated from
// a schema by codegen (python3 -m codegen); the generated code is a few lines per operation over
// the helpers below, so that the counting rules, the misuse texts and the error texts exist once
// for all messages.
//
// Contract of every generated message:
// - Imp nodes are heap objects owned by the node that holds them; the root is owned by the
//   owner object ManagedC<root>, which frees the whole tree when it is destroyed.
// - Read::C<node> handles lend a view: copy them freely, they and every text returned by a getter
//   stay valid until the owner is destroyed.
// - Write::C<node> handles own nothing but are counted in the node's write_handles. Releasing the
//   last one on a node checks that each of its properties and groups is assigned; a failing check
//   prints its line on standard output and ends the process (the exception leaves a destructor).
//   While any Error exists the check is skipped, so that unwinding an Error stays quiet.
// - A builder misuse prints one line on standard output and throws the message's own
//   Imp::DebugPropertyValidationException; failures of the data (0 for a natural number, a
//   second variant, a duplicate or missing key, a wrong cast) throw Error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "toolbox/basic_types.h"

namespace message_support {

// Entries of a collection keyed by a pointer to the entry's own key bytes, in byte order.
template <class Entry>
using Collection = std::map<const char*, std::unique_ptr<Entry>, ByteArrayComparator>;

// The misuse exception usually ends the process through abort, which does not flush stdio; the
// line is flushed here so that it survives when standard output is a pipe or a file.
template <class Exception>
[[noreturn]] void report_misuse(const char* prefix, const char* name) {
  std::fprintf(stdout, "%s%s\n", prefix, name);
  std::fflush(stdout);
  throw Exception();
}

template <class Exception>
[[noreturn]] void reassigning(const char* member) {
  report_misuse<Exception>("Reassigning property: _", member);
}

template <class Exception>
[[noreturn]] void not_assigned(const char* member) {
  report_misuse<Exception>("Property not assigned: _", member);
}

template <class Exception>
void check_write_closed(int64_t write_handles, const char* class_name) {
  if (write_handles > 0) report_misuse<Exception>("Writable API still open: ", class_name);
  if (write_handles < 0) report_misuse<Exception>("Invalid constructor usage: ", class_name);
}

template <class Node>
void acquire(Node* node) {
  ++node->write_handles;
}

// Counts below 0 are left to the owner's finalize, which reports them.
template <class Node>
void release(Node* node) {
  if (--node->write_handles == 0 && !Error::is_throwing()) node->arepropsset();
}

[[noreturn]] inline void fail_other_state() {
  throw Error(Error::invalid_state, "state group already set to other state");
}

[[noreturn]] inline void fail_invalid_cast() {
  throw Error(Error::invalid_state, "casting to invalid state");
}

inline void validate_natural(uint64_t value) {
  if (value == 0) throw Error(Error::illegal_value, "illegal value for natural number");
}

// The entry of key, created under holder when missing. A present key is returned when reuse is
// set and fails with Error kind 1 naming path (the collection's full path) otherwise.
template <class Entry, class Holder>
Entry* create_entry(Collection<Entry>& collection, Holder* holder, const char* key, const char* path,
                    bool reuse) {
  auto found = collection.find(key);
  if (found != collection.end()) {
    if (reuse) return found->second.get();
    std::string text = std::string("entry already exists: '") + key + "' at path '" + path + "'";
    throw Error(Error::entry_exists, text.c_str());
  }
  auto entry = std::make_unique<Entry>(holder);
  entry->key.copy_from(key);
  Entry* created = entry.get();
  collection.emplace(created->key.get_unmanaged_string(), std::move(entry));
  return created;
}

// The entry of key; a missing key fails with Error kind 0 naming the collection alone.
template <class Entry>
const Entry* find_entry(const Collection<Entry>& collection, const char* key, const char* name) {
  auto found = collection.find(key);
  if (found == collection.end()) {
    std::string text = std::string("entry not found: '") + key + "' at path ''" + name + "''";
    throw Error(Error::entry_not_found, text.c_str());
  }
  return found->second.get();
}

}  // namespace message_support
