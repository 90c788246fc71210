/*
 * Parses the stables JSON document into the generated record tree by recursive descent over the
 * lexer's tokens. Two shapes alternate down the tree: read_node reads an object whose single
 * required member has a fixed name, and read_collection reads an object keyed by arbitrary names,
 * so the path runs root node, system-types collection, system-type node, majors collection, major
 * node, stable text. All readers share one reader_t carrying the arena, the root that receives the
 * error text, and the lexer. Each failure is reported once through fail, and a caller that gets -1
 * from a nested reader returns -1 without reporting again.
 */
#include "json/stables_json.h"

namespace {

using root_t = data___stables___root_t;
using system_type_t = data___stables___root___system_types_t;
using major_t = data___stables___root___system_types___majors_t;

struct reader_t {
  dympage_t* arena;
  root_t* root;
  json_lexer_t* lexer;
};

// Every error passes through here so the text lands on the root and the result becomes the
// caller's return value.
int fail(reader_t* r, const char* text) { return records_fail(r->root, text); }

/* An object whose only, required, member is name; read_value reads that member's value. */
template <class Node>
int read_node(reader_t* r, Node* node, const char* name, const char* multiple,
              int (*read_value)(reader_t*, Node*)) {
  if (json_lexer_consume_object_start(r->lexer) != 0) return fail(r, "invalid json, not a node start");
  bool seen = false;
  for (;;) {
    // Peeking lets the loop choose between reading another member and closing the object without
    // taking a token it cannot use.
    const json_token_t* token = json_lexer_peek(r->lexer);
    if (token == nullptr) return fail(r, "invalid json, no more tokens");
    // Any non-key token ends the member loop, and consume_object_end fails unless it is the
    // closing brace, so {"stable":"x" 5} fails as "not a node end".
    if (token->kind != JSON_OBJECT_KEY) {
      if (json_lexer_consume_object_end(r->lexer) != 0) return fail(r, "invalid json, not a node end");
      return seen ? 0 : fail(r, "invalid json, missing one or more properties");
    }
    const char* key;
    if (json_lexer_consume_object_key(r->lexer, &key) != 0) return fail(r, "invalid json, not a property id");
    if (records_key_compare(key, name) != 0) return fail(r, "invalid json, unknown property name");
    // A second "stable" key fails here, before its value is read.
    if (seen) return fail(r, multiple);
    seen = true;
    // The nested reader has already recorded its error, so only -1 is passed up.
    if (read_value(r, node) != 0) return -1;
  }
}

/* An object with one member per entry; create_entry makes the entry for a key (null when it is
 * present already) and read_entry reads the member's value into it. */
template <class Owner, class Entry>
int read_collection(reader_t* r, Owner* owner, Entry* (*create_entry)(dympage_t*, Owner*, const char*),
                    int (*read_entry)(reader_t*, Entry*)) {
  if (json_lexer_consume_object_start(r->lexer) != 0) return fail(r, "invalid json, not a collection start");
  for (;;) {
    const json_token_t* token = json_lexer_peek(r->lexer);
    if (token == nullptr) return fail(r, "invalid json, no more tokens");
    if (token->kind != JSON_OBJECT_KEY) {
      if (json_lexer_consume_object_end(r->lexer) != 0) return fail(r, "invalid json, not a collection end");
      return 0;
    }
    const char* key;
    if (json_lexer_consume_object_key(r->lexer, &key) != 0) return fail(r, "invalid json, not an entry key");
    // The key is copied here, before the next peek can refill the queue that holds it.
    Entry* entry = create_entry(r->arena, owner, key);
    // create_entry gives null for a key already present, so {"a":{...},"a":{...}} fails at the
    // second "a".
    if (entry == nullptr) return fail(r, "invalid json, entry could not be created");
    if (read_entry(r, entry) != 0) return -1;
  }
}

int read_stable(reader_t* r, major_t* major) {
  const char* text;
  if (json_lexer_consume_string(r->lexer, &text) != 0) return fail(r, "invalid json, not a text value");
  // The setter's result is returned as it stands, so its failure ends the whole parse.
  return data___stables___root___system_types___majors_t___stable___iwrite_set(r->arena, major, text);
}

int read_major(reader_t* r, major_t* major) {
  return read_node(r, major, "stable", "invalid json, multiple values for 'stable'", read_stable);
}

int read_majors(reader_t* r, system_type_t* system_type) {
  return read_collection(r, system_type, data___stables___root___system_types_t___majors___iwrite_create_entry,
                         read_major);
}

int read_system_type(reader_t* r, system_type_t* system_type) {
  return read_node(r, system_type, "majors", "invalid json, multiple values for 'majors'", read_majors);
}

int read_system_types(reader_t* r, root_t* root) {
  return read_collection(r, root, data___stables___root_t___system_types___iwrite_create_entry,
                         read_system_type);
}

}  // namespace

int data___stables___parse_json_f(dympage_t* arena, root_t* root, json_lexer_t* lexer) {
  reader_t reader{arena, root, lexer};
  // Parsing ends after the root's closing brace; any input that follows is left in the lexer.
  return read_node(&reader, root, "system types", "invalid json, multiple values for 'system types'",
                   read_system_types);
}
