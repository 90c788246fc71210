// The stables reader and the JSON writer of the version-information record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/stables_json.h"
#include "json/version_info_json.h"
#include "records/version_info.h"
#include "tools/support/record_bytes.h"

namespace {

using record_bytes::MemoryIn;
using record_bytes::MemoryOut;
using root_t = data___stables___root_t;
using type_t = data___stables___root___system_types_t;
using major_t = data___stables___root___system_types___majors_t;

// Each instance owns a fresh arena for one parse. `root` is allocated from that arena, and the
// arena is destroyed in the destructor, so the root and all of its texts go with it. The members
// are initialised in declaration order, which must keep `arena` before `root`.
struct Stables {
  dympage_t* arena = data___stables___create_allocator_f();
  root_t* root = data___stables___root_t___allocate_f(arena);
  // Holds the return value of the parser: 0 when the document was accepted and -1 when it was
  // refused.
  int result = 0;
  std::string printed;  // yajl's text on standard output
  ~Stables() { data___stables___destroy_allocator_f(arena); }
  // A null error pointer becomes an empty string, so a parse that set no error can still be
  // compared with std::string values.
  std::string error() const { return root->error ? root->error : ""; }

  // "type:major=stable" lines in key order; a type without majors shows as "type:".
  std::vector<std::string> table() const {
    std::vector<std::string> out;
    // These byte buffers hold the iterator state, sized by the generated `_it_bsize` constants.
    // `mit` is re-initialised by `cit_init` for each type, so one buffer serves every type's
    // majors.
    alignas(8) unsigned char it[data___stables___root___system_types_t___it_bsize];
    alignas(8) unsigned char mit[data___stables___root___system_types___majors_t___it_bsize];
    for (const type_t* t = data___stables___root___system_types_t___cit_init(root->system_types.tree, it); t != nullptr;
         t = data___stables___root___system_types_t___cit_next(it)) {
      // The tests expect an empty "majors" object to print as "db:", so that object leaves the
      // tree null rather than empty.
      if (t->majors.tree == nullptr) out.push_back(std::string(t->key) + ":");
      for (const major_t* m = data___stables___root___system_types___majors_t___cit_init(t->majors.tree, mit); m != nullptr;
           m = data___stables___root___system_types___majors_t___cit_next(mit)) {
        // A major entry can exist while its stable text was never set, for example when the parse
        // failed on its value. Such an entry shows as "(unset)" instead of dereferencing null.
        out.push_back(std::string(t->key) + ":" + m->key + "=" + (m->stable.text ? m->stable.text : "(unset)"));
      }
    }
    return out;
  }
};

// Wraps the text in an in-memory stream and lexer, then runs the parser. Standard output is
// captured only when `capture` is set. Otherwise `printed` stays empty and yajl's output goes to
// the real standard output.
void read(Stables& s, const std::string& text, bool capture = true) {
  MemoryIn in(text);
  json_lexer_t* lexer = json_create_lexer(in.get());
  if (capture) testing::internal::CaptureStdout();
  s.result = data___stables___parse_json_f(s.arena, s.root, lexer);
  if (capture) {
    // stdout is buffered, so it is flushed first; otherwise text yajl printed could still be in
    // the buffer when the capture is read back.
    fflush(stdout);
    s.printed = testing::internal::GetCapturedStdout();
  }
  json_destroy_lexer(lexer);
  // Finalisation runs only after success. A refused document keeps whatever entries were built
  // before the failure, and `table()` still walks them.
  if (s.result == 0) data___stables___finalize_f(s.root);
}

using Table = std::vector<std::string>;

TEST(StablesReader, ReadsTheTable) {
  Stables s;
  read(s, "{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\"}, \"10\": {\"stable\": \"\"}}},"
          " \"db\": {\"majors\": {}}}}");
  ASSERT_EQ(s.result, 0) << s.error();
  // Keys sort as text, not as numbers: "10" comes before "3" and "db" before "web". An empty
  // stable string stays an empty text, shown as "web:10=".
  EXPECT_EQ(s.table(), (Table{"db:", "web:10=", "web:3=14"}));
  const type_t* web = data___stables___root___system_types_t___find_cf(s.root, "web");
  ASSERT_NE(web, nullptr);
  const major_t* three = data___stables___root___system_types___majors_t___find_cf(web, "3");
  ASSERT_NE(three, nullptr);
  EXPECT_STREQ(three->stable.text, "14");
  // A valid document makes yajl print nothing.
  EXPECT_EQ(s.printed, "");
}

TEST(StablesReader, EmptyTablesAreValid) {
  for (const char* text : {"{\"system types\": {}}", "{\"system types\": {\"web\": {\"majors\": {}}}}"}) {
    Stables s;
    read(s, text);
    EXPECT_EQ(s.result, 0) << text << ": " << s.error();
  }
}

struct Bad {
  const char* json;
  const char* error;
};

// Each entry pairs a document with the error text of the first rule it breaks. A repeated map key
// fails when its entry is created, while a repeated property fails with "multiple values for" and
// the property's name.
const Bad bad_documents[] = {
    {"", "invalid json, not a node start"},
    {"[]", "invalid json, not a node start"},
    {"\"system types\"", "invalid json, not a node start"},
    {"{}", "invalid json, missing one or more properties"},
    {"{\"systems\": {}}", "invalid json, unknown property name"},
    {"{\"System types\": {}}", "invalid json, unknown property name"},
    {"{\"system types\": {}, \"system types\": {}}", "invalid json, multiple values for 'system types'"},
    {"{\"system types\": {}, \"other\": 1}", "invalid json, unknown property name"},
    {"{\"system types\": []}", "invalid json, not a collection start"},
    {"{\"system types\": null}", "invalid json, not a collection start"},
    {"{\"system types\": {\"web\": 5}}", "invalid json, not a node start"},
    {"{\"system types\": {\"web\": {}}}", "invalid json, missing one or more properties"},
    {"{\"system types\": {\"web\": {\"majors\": {}}, \"web\": {\"majors\": {}}}}",
     "invalid json, entry could not be created"},
    {"{\"system types\": {\"web\": {\"major\": {}}}}", "invalid json, unknown property name"},
    {"{\"system types\": {\"web\": {\"majors\": {}, \"majors\": {}}}}", "invalid json, multiple values for 'majors'"},
    {"{\"system types\": {\"web\": {\"majors\": []}}}", "invalid json, not a collection start"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": \"14\"}}}}", "invalid json, not a node start"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {}}}}}", "invalid json, missing one or more properties"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": 14}}}}}", "invalid json, not a text value"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": null}}}}}", "invalid json, not a text value"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\", \"stable\": \"15\"}}}}}",
     "invalid json, multiple values for 'stable'"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"Stable\": \"14\"}}}}}", "invalid json, unknown property name"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\"}, \"3\": {\"stable\": \"15\"}}}}}",
     "invalid json, entry could not be created"},
    // Cut short: inside a collection or object the tokens run out; where an object is due, its
    // start is missing.
    {"{\"system types\": {\"web\":", "invalid json, not a node start"},
    {"{\"system types\": {", "invalid json, no more tokens"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\"", "invalid json, no more tokens"},
    {"{\"system types\": {}", "invalid json, no more tokens"},
    {"{", "invalid json, no more tokens"},
    {"{\"system types\":", "invalid json, not a collection start"},
    {"{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\":", "invalid json, not a text value"},
};

// A syntax error drops every token of its chunk, so where it falls matters.
const Bad syntax_errors[] = {
    {"{\"system types\" {}}", "invalid json, not a node start"},
    {"{\"system types\": {}} trailing", "invalid json, not a node start"},
    {"{\"system types\": {\"web\": {\"majors\": {}}}, } ", "invalid json, not a node start"},
};

TEST(StablesReader, MalformedDocuments) {
  std::vector<Bad> docs(std::begin(bad_documents), std::end(bad_documents));
  docs.insert(docs.end(), std::begin(syntax_errors), std::end(syntax_errors));
  for (const Bad& b : docs) {
    Stables s;
    read(s, b.json);
    // Every refused document returns -1, whatever its error text.
    EXPECT_EQ(s.result, -1) << b.json;
    EXPECT_EQ(s.error(), b.error) << b.json;
  }
}

// Each generated entry is 25 or 26 bytes, so 60 of them put the bad `"x" {}` at about byte 1,570,
// in the second 1024-byte chunk. The first chunk's tokens are consumed, and the broken chunk then
// yields none.
TEST(StablesReader, SyntaxErrorInALaterChunkEndsTheTokens) {
  const std::string names = [] {
    std::string out;
    for (int i = 0; i < 60; i++) out += "\"type" + std::to_string(i) + "\": {\"majors\": {}}, ";
    return out;
  }();
  Stables s;
  read(s, "{\"system types\": {" + names + "\"x\" {}}}");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.error(), "invalid json, no more tokens");
  // `rfind` from position 0 checks only that the captured output starts with yajl's "parse error:
  // ".
  EXPECT_EQ(s.printed.rfind("parse error: ", 0), 0u) << s.printed;
}

TEST(StablesReader, ChunkBoundariesDoNotChangeTheResult) {
  const std::string valid = "{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\"}}}, \"db\": {\"majors\": {}}}}";
  std::vector<Bad> docs(std::begin(bad_documents), std::end(bad_documents));
  // `valid` outlives the loop, so the pointer from `c_str()` stays usable in `docs`.
  docs.push_back({valid.c_str(), ""});
  for (const Bad& b : docs) {
    const std::string doc = b.json;
    // The empty document is skipped, because padding it would only produce a document of blanks.
    if (doc.empty()) continue;
    Stables plain;
    read(plain, doc, false);
    // Leading blanks shift each token of the document over the 1024-byte boundary in turn.
    for (size_t pad = doc.size() < 1024 ? 1024 - doc.size() : 0; pad <= 1024; pad++) {
      Stables padded;
      read(padded, std::string(pad, ' ') + doc, false);
      // ASSERT stops at the first pad that differs, so a failure reports a single shift instead of
      // hundreds.
      ASSERT_EQ(padded.result, plain.result) << pad << " " << doc;
      ASSERT_EQ(padded.error(), plain.error()) << pad << " " << doc;
      ASSERT_EQ(padded.table(), plain.table()) << pad << " " << doc;
    }
  }
}

TEST(StablesReader, LongDocumentReadsLikeAShortOne) {
  std::string doc = "{\"system types\": {";
  Table expected;
  for (int i = 0; i < 200; i++) {
    // Using 1000 + i keeps every number at four digits, so key order matches insertion order and
    // `expected` can be built in loop order.
    std::string name = "system-type-" + std::to_string(1000 + i);
    doc += (i ? ", " : "") + ("\"" + name + "\": {\"majors\": {\"1\": {\"stable\": \"" + std::to_string(i) +
                              "\"}, \"2\": {\"stable\": \"x\"}}}");
    expected.push_back(name + ":1=" + std::to_string(i));
    expected.push_back(name + ":2=x");
  }
  doc += "}}";
  // The document spans many 1024-byte chunks, so entries and strings are split across chunk
  // boundaries.
  ASSERT_GT(doc.size(), 10000u);
  Stables s;
  read(s, doc);
  ASSERT_EQ(s.result, 0) << s.error();
  EXPECT_EQ(s.table(), expected);
}

TEST(StablesReader, StopsAfterTheClosingBrace) {
  // Garbage in a chunk that the reader never asks for is never parsed, also when a long string
  // ends in the chunk before it.
  const std::string short_doc = "{\"system types\": {}}";
  const std::string long_doc =
      "{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"" + std::string(2047, 'x') + "\"}}}}}";
  for (const std::string& doc : {short_doc, long_doc}) {
    Stables s;
    // `size + 1024 - size % 1024` is the next multiple of 1024 above the document. Adding 400 puts
    // "garbage" 400 bytes into the chunk after the one where the document ends. For the 20-byte
    // short document that is 1404 blanks.
    read(s, doc + std::string(1024 - doc.size() % 1024 + 400, ' ') + "garbage");
    EXPECT_EQ(s.result, 0) << s.error();
    // Empty output shows yajl never received the garbage chunk.
    EXPECT_EQ(s.printed, "");
  }
}

TEST(StablesReader, NoStreamReadsAsNoTokens) {
  Stables s;
  // With no stream the lexer has no tokens at all, so the first node check fails, as it does for
  // empty text.
  json_lexer_t* lexer = json_create_lexer(nullptr);
  EXPECT_EQ(data___stables___parse_json_f(s.arena, s.root, lexer), -1);
  EXPECT_EQ(s.error(), "invalid json, not a node start");
  json_destroy_lexer(lexer);
}

TEST(StablesReader, FailureLeavesTheTableFilledUpToIt) {
  Stables s;
  // "db" is read completely. The "web" entry and its major "3" are created before the number 4 is
  // refused as a stable text, so that major stays unset.
  read(s, "{\"system types\": {\"db\": {\"majors\": {\"2\": {\"stable\": \"1\"}}}, \"web\": {\"majors\": {\"3\": {\"stable\": 4}}}}}");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.table(), (Table{"db:2=1", "web:3=(unset)"}));
}

// Owns an arena and a version-info root, the same way `Stables` does; both are released together
// in the destructor.
struct Version {
  dympage_t* arena = image___version_info___create_allocator_f();
  image___version_info___root_t* root = image___version_info___root_t___allocate_f(arena);
  ~Version() { image___version_info___destroy_allocator_f(arena); }

  // Sets the platform version, then creates one system-type entry per pair and sets its version.
  // The record is finalised once, after all writes.
  void set(const char* platform, std::vector<std::pair<const char*, const char*>> systems) {
    image___version_info___root_t___platform_version___iwrite_set(arena, root, platform);
    for (auto [name, version] : systems) {
      auto* e = image___version_info___root_t___system_types___iwrite_create_entry(arena, root, name);
      image___version_info___root___system_types_t___version___iwrite_set(arena, e, version);
    }
    image___version_info___finalize_f(root);
  }

  // Writes the JSON form after `before` has put the generator into some state.
  std::string json(int* result, void (*before)(json_gener_t*) = nullptr) {
    MemoryOut out;
    // The generator writes into `out`, whose bytes are read back only after the generator is
    // destroyed.
    json_gener_t* g = json_create_gener(out.get(), nullptr);
    if (before) before(g);
    *result = image___version_info___serialize_json_f(root, g);
    json_destroy_gener(g);
    return out.bytes();
  }
};

TEST(VersionInfoJson, CompactFormInKeyOrder) {
  Version v;
  v.set("1.0", {{"web", "3.14"}, {"db", "2.1"}});
  int result = -1;
  // The output has no blanks or line breaks, and "db" precedes "web" even though "web" was set
  // first.
  EXPECT_EQ(v.json(&result), "{\"platform version\":\"1.0\",\"system types\":{\"db\":{\"version\":\"2.1\"},\"web\":{\"version\":\"3.14\"}}}");
  EXPECT_EQ(result, 0);

  Version empty;
  empty.set("1.0", {});
  EXPECT_EQ(empty.json(&result), "{\"platform version\":\"1.0\",\"system types\":{}}");
  EXPECT_EQ(result, 0);
}

TEST(VersionInfoJson, TextsAreEscapedByYajlAndEndAtTheirFirstNul) {
  // Read from binary so that the version keeps a NUL byte inside it.
  Version v;
  MemoryIn in(record_bytes::version_record("1.\"0\"", {{"w\x01" "\xC3\xA9", std::string("3\0" "9", 3)}, {"a/b", "\\"}}));
  // The binary reader accepts the record and returns 0 before any JSON is written.
  ASSERT_EQ(image___version_info___parse_bin_f(v.arena, v.root, in.get()), 0);
  int result = -1;
  EXPECT_EQ(v.json(&result),
            "{\"platform version\":\"1.\\\"0\\\"\",\"system types\":{\"a/b\":{\"version\":\"\\\\\"},"
            "\"w\\u0001\xC3\xA9\":{\"version\":\"3\"}}}");
  EXPECT_EQ(result, 0);
}

TEST(VersionInfoJson, GeneratorRefusalsSetTheTextOfTheirStep) {
  struct Case {
    void (*before)(json_gener_t*);
    const char* error;
  };
  // yajl refuses to nest deeper than 127 levels, so pre-opened arrays decide which object
  // start of the writer is refused.
  const Case cases[] = {
      {[](json_gener_t* g) { json_gener_generate_null(g); }, "unable to start node"},
      {[](json_gener_t* g) { for (int i = 0; i < 127; i++) json_gener_generate_array_start(g); }, "unable to start node"},
      {[](json_gener_t* g) { for (int i = 0; i < 126; i++) json_gener_generate_array_start(g); }, "unable to start collection"},
      {[](json_gener_t* g) { for (int i = 0; i < 125; i++) json_gener_generate_array_start(g); }, "unable to start node"},
  };
  // After a complete null value, yajl refuses the root object start. With 127 open arrays the root
  // object is refused. With 126 the root opens at level 127 and the "system types" collection is
  // refused. With 125 the collection opens and the "web" entry's object is refused.
  for (const Case& c : cases) {
    Version v;
    v.set("1.0", {{"web", "3"}});
    // `result` starts at 0, so reading -1 afterwards shows the writer itself reported the refusal.
    int result = 0;
    v.json(&result, c.before);
    EXPECT_EQ(result, -1) << c.error;
    // The refused step's text is left in the record's own `error` field.
    EXPECT_STREQ(v.root->error, c.error);
  }
  // Without entries the deepest level is the collection itself.
  Version empty;
  empty.set("1.0", {});
  int result = 0;
  // 125 arrays, the root object and the empty collection reach exactly 127 levels, and nothing
  // deeper is opened, so the write succeeds.
  empty.json(&result, [](json_gener_t* g) { for (int i = 0; i < 125; i++) json_gener_generate_array_start(g); });
  EXPECT_EQ(result, 0);
}

}  // namespace
