// The JSON pull lexer and the generator over yajl.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "json/json.h"
#include "tools/support/record_bytes.h"

namespace {

using record_bytes::MemoryIn;
using record_bytes::MemoryOut;

std::string render(const json_token_t& t) {
  switch (t.kind) {
    case JSON_NULL: return "null";
    case JSON_BOOLEAN: return t.value.boolean ? "true" : "false";
    case JSON_INTEGER: return "int:" + std::to_string(t.value.integer);
    case JSON_DECIMAL: return "dec:" + std::to_string(t.value.decimal);
    case JSON_STRING: return "str:" + std::string(t.value.text);
    case JSON_OBJECT_KEY: return "key:" + std::string(t.value.text);
    case JSON_OBJECT_START: return "{";
    case JSON_OBJECT_END: return "}";
    case JSON_ARRAY_START: return "[";
    case JSON_ARRAY_END: return "]";
  }
  return "?";
}

// Every token the lexer hands out for the text, and what it printed on standard output.
struct Lexed {
  std::vector<std::string> tokens;
  std::string printed;
};

Lexed lex(const std::string& text, bool capture = true) {
  Lexed out;
  MemoryIn in(text);
  json_lexer_t* lexer = json_create_lexer(in.get());
  if (capture) testing::internal::CaptureStdout();
  while (const json_token_t* t = json_lexer_consume(lexer)) out.tokens.push_back(render(*t));
  if (capture) {
    fflush(stdout);
    out.printed = testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(json_lexer_end_of_stream(lexer), 1);
  json_destroy_lexer(lexer);
  return out;
}

using Tokens = std::vector<std::string>;

TEST(JsonLexer, TokensOfEveryKind) {
  Lexed l = lex("{\"a\": [null, true, false, -12, 1.5, \"x\\u00e9\\n\"], \"b\": {}}  \n");
  EXPECT_EQ(l.tokens, (Tokens{"{", "key:a", "[", "null", "true", "false", "int:-12", "dec:1.500000",
                              "str:x\xC3\xA9\n", "]", "key:b", "{", "}", "}"}));
  EXPECT_EQ(l.printed, "");
}

TEST(JsonLexer, PeekDoesNotTakeAndConsumeTakesWhateverComes) {
  MemoryIn in("[1, \"a\", \"b\"]");
  json_lexer_t* lexer = json_create_lexer(in.get());
  ASSERT_NE(json_lexer_peek(lexer), nullptr);
  EXPECT_EQ(json_lexer_peek(lexer)->kind, JSON_ARRAY_START);
  EXPECT_EQ(json_lexer_consume_object_start(lexer), -1);  // took the "["
  const char* text = nullptr;
  EXPECT_EQ(json_lexer_consume_string(lexer, &text), -1);  // took the 1
  EXPECT_EQ(json_lexer_consume_string(lexer, &text), 0);
  EXPECT_STREQ(text, "a");
  EXPECT_EQ(json_lexer_consume_object_key(lexer, &text), -1);
  EXPECT_EQ(json_lexer_consume_array_end(lexer), 0);
  EXPECT_EQ(json_lexer_end_of_stream(lexer), 1);
  EXPECT_EQ(json_lexer_consume_array_end(lexer), -1);
  json_destroy_lexer(lexer);
}

TEST(JsonLexer, ConsumersOfValues) {
  MemoryIn in("[null, true, 7, 2.5]");
  json_lexer_t* lexer = json_create_lexer(in.get());
  int32_t b = 0;
  int64_t i = 0;
  double d = 0;
  EXPECT_EQ(json_lexer_consume_array_start(lexer), 0);
  EXPECT_EQ(json_lexer_consume_null(lexer), 0);
  EXPECT_EQ(json_lexer_consume_boolean(lexer, &b), 0);
  EXPECT_EQ(json_lexer_consume_integer(lexer, &i), 0);
  EXPECT_EQ(json_lexer_consume_decimal(lexer, &d), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(json_lexer_consume_null(lexer), -1);
  json_destroy_lexer(lexer);
}

TEST(JsonLexer, NoStreamAndEmptyInputGiveNoTokens) {
  json_lexer_t* lexer = json_create_lexer(nullptr);
  EXPECT_EQ(json_lexer_peek(lexer), nullptr);
  EXPECT_EQ(json_lexer_end_of_stream(lexer), 1);
  json_destroy_lexer(lexer);
  EXPECT_EQ(lex("").tokens, Tokens{});
  EXPECT_EQ(lex("   \n").tokens, Tokens{});
}

TEST(JsonLexer, InputCutInsideAValueRunsOutQuietly) {
  Lexed l = lex("{\"a\": [tr");
  EXPECT_EQ(l.tokens, (Tokens{"{", "key:a", "["}));
  EXPECT_EQ(l.printed, "");
}

TEST(JsonLexer, TokensAcrossChunkBoundariesAreTheSame) {
  const std::string doc = "{\"system types\": {\"web\": {\"majors\": {\"3\": {\"stable\": \"14\"}}}, \"n\": [12345, -1.25e3, true]}}";
  const Tokens expected = lex(doc).tokens;
  // Padding moves every token across the first chunk boundary in turn.
  for (size_t pad = 1024 - doc.size(); pad <= 1024; pad++) {
    EXPECT_EQ(lex(std::string(pad, ' ') + doc, false).tokens, expected) << pad;
  }
  const std::string long_text(3000, 'x');
  EXPECT_EQ(lex("[\"" + long_text + "\", \"" + long_text + "\"]").tokens,
            (Tokens{"[", "str:" + long_text, "str:" + long_text, "]"}));
}

std::string repeat(const std::string& unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; i++) out += unit;
  return out;
}

// A token longer than a piece makes the lexer read larger pieces until it ends; then the pieces
// shrink again. Each long token must arrive whole, with the short tokens around it, wherever the
// piece boundaries fall.
struct LongTokenCase {
  const char* label;
  std::string source;  // the document
  Tokens tokens;
};

void PrintTo(const LongTokenCase& c, std::ostream* os) { *os << c.label; }

class JsonLexerLongTokens : public ::testing::TestWithParam<LongTokenCase> {};

TEST_P(JsonLexerLongTokens, ArriveWholeWhereverThePiecesEnd) {
  const LongTokenCase& c = GetParam();
  for (size_t pad : {0, 1, 5, 1000, 1023, 1024, 3000}) {
    Lexed l = lex(std::string(pad, ' ') + c.source);
    EXPECT_EQ(l.tokens, c.tokens) << "padded by " << pad;
    EXPECT_EQ(l.printed, "") << "padded by " << pad;
  }
}

// Escapes of each kind, a pair of surrogates among them, so that decoding spans the pieces too.
const std::string kEscaped = "ab\\n\\u00e9\\ud83d\\ude00\\\\\\\"";
const std::string kDecoded = "ab\n\xC3\xA9\xF0\x9F\x98\x80\\\"";

LongTokenCase long_string(const char* label, size_t times) {
  return {label, "[1, \"" + repeat(kEscaped, times) + "\", \"a\", {\"b\": null}]",
          {"[", "int:1", "str:" + repeat(kDecoded, times), "str:a", "{", "key:b", "null", "}", "]"}};
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonLexerLongTokens,
    ::testing::Values(
        long_string("StringOfAboutOnePiece", 1024 / kEscaped.size()),
        long_string("StringOfAFewPieces", 3 * 1024 / kEscaped.size() + 1),
        long_string("StringOfAMebibyte", (1 << 20) / kEscaped.size()),
        LongTokenCase{"Key", "{\"" + repeat(kEscaped, 20000) + "\": true}",
                      {"{", "key:" + repeat(kDecoded, 20000), "true", "}"}},
        LongTokenCase{"Number", "[1." + repeat("25", 40000) + "e1, 2]", {"[", "dec:12.525253", "int:2", "]"}},
        LongTokenCase{"Blanks", "[1," + std::string(300000, ' ') + "2]", {"[", "int:1", "int:2", "]"}},
        // The piece that ends the first string is large and begins the second one.
        LongTokenCase{"TwoStringsInARow",
                      "[\"" + std::string(200000, 'x') + "\",\"" + std::string(300000, 'y') + "\",3]",
                      {"[", "str:" + std::string(200000, 'x'), "str:" + std::string(300000, 'y'), "int:3", "]"}},
        // A lone surrogate escape is decoded as yajl decodes it: a lone high half as "?".
        LongTokenCase{"LoneSurrogate", "[\"" + repeat("\\ud800x", 5000) + "\"]",
                      {"[", "str:" + repeat("?x", 5000), "]"}}),
    [](const auto& info) { return std::string(info.param.label); });

// An input stream over a text that remembers how much each read asked for.
struct TracedIn {
  istream_t base;
  const std::string* text;
  uint64_t position;
  std::vector<uint64_t> asked;
};

uint64_t traced_read(istream_t* self, void* buffer, uint64_t length) {
  auto* in = reinterpret_cast<TracedIn*>(self);
  in->asked.push_back(length);
  uint64_t count = std::min<uint64_t>(length, in->text->size() - in->position);
  memcpy(buffer, in->text->data() + in->position, count);
  in->position += count;
  return count;
}

// Fed in pieces of a fixed size, yajl would lex the string again from its start with each one:
// its time would grow with the square of its length. The lexer reads larger pieces instead,
// each as large as what is pending, so their number grows with the logarithm of the length.
TEST(JsonLexer, ALongStringTakesFewPieces) {
  const std::string text = "[\"" + repeat(kEscaped, (4 << 20) / kEscaped.size()) + "\", 1]";
  TracedIn in{{traced_read, nullptr, nullptr}, &text, 0, {}};
  json_lexer_t* lexer = json_create_lexer(&in.base);
  ASSERT_EQ(json_lexer_consume_array_start(lexer), 0);
  const char* value = nullptr;
  ASSERT_EQ(json_lexer_consume_string(lexer, &value), 0);
  EXPECT_EQ(strlen(value), (text.size() - 6) / kEscaped.size() * kDecoded.size());
  int64_t number = 0;
  EXPECT_EQ(json_lexer_consume_integer(lexer, &number), 0);
  EXPECT_EQ(number, 1);
  json_destroy_lexer(lexer);
  EXPECT_LE(in.asked.size(), 20u);
  EXPECT_LE(*std::max_element(in.asked.begin(), in.asked.end()), 2 * text.size());
  EXPECT_EQ(in.asked.front(), 1024u);
}

TEST(JsonLexer, StringsCopiedBeforeTheirBlockGrowsStayIntact) {
  // The long string ends in the same chunk as the short ones after it, and each short copy
  // makes the lexer's block of copies grow again.
  const std::string long_text(3000, 'x');
  EXPECT_EQ(lex("[\"" + long_text + "\", \"a\", {\"b\": \"c\"}]").tokens,
            (Tokens{"[", "str:" + long_text, "str:a", "{", "key:b", "str:c", "}", "]"}));
}

TEST(JsonLexer, OneChunkCanCompleteMoreThan1024Tokens) {
  // Chunk 1 opens 1024 arrays, chunk 2 leaves a number pending, chunk 3 holds 1024 closing
  // brackets: with the number it completes 1025 tokens at once.
  const std::string doc = std::string(1024, '[') + std::string(1023, ' ') + "1" + std::string(1024, ']');
  Lexed l = lex(doc);
  ASSERT_EQ(l.tokens.size(), 2049u);
  EXPECT_EQ(l.tokens[1023], "[");
  EXPECT_EQ(l.tokens[1024], "int:1");
  EXPECT_EQ(l.tokens[1025], "]");
  EXPECT_EQ(l.tokens[2048], "]");
  EXPECT_EQ(l.printed, "");
}

TEST(JsonLexer, SyntaxErrorPrintsYajlTextAndDropsTheChunksTokens) {
  Lexed l = lex("{\"a\" 1}");
  EXPECT_EQ(l.tokens, Tokens{});
  EXPECT_EQ(l.printed,
            "parse error: object key and value must be separated by a colon (':')\n"
            "                                  \n"
            "                     (right here) ------^\n"
            "\n");

  // Tokens of earlier chunks were handed out; those of the failing chunk are not.
  Lexed late = lex("[" + std::string(1100, ' ') + "1, 2 3]");
  EXPECT_EQ(late.tokens, Tokens{"["});
  EXPECT_NE(late.printed.find("parse error"), std::string::npos);

  Lexed garbage = lex("{} x");
  EXPECT_EQ(garbage.tokens, Tokens{});
  EXPECT_EQ(garbage.printed.rfind("parse error: trailing garbage\n", 0), 0u) << garbage.printed;

  Lexed comment = lex("[1] // no comments");
  EXPECT_EQ(comment.tokens, Tokens{});
  EXPECT_NE(comment.printed.find("error"), std::string::npos);

  Lexed utf8 = lex("[\"\xFF\"]");
  EXPECT_EQ(utf8.tokens, Tokens{});
  EXPECT_NE(utf8.printed.find("invalid bytes in UTF8 string"), std::string::npos) << utf8.printed;
}

// What the generator printed for the calls that gen makes.
template <class Calls>
std::string generate(const char* indent, Calls calls) {
  MemoryOut out;
  json_gener_t* g = json_create_gener(out.get(), indent);
  calls(g);
  json_destroy_gener(g);
  return out.bytes();
}

void object_holding_each_value_kind(json_gener_t* g) {
  EXPECT_EQ(json_gener_generate_object_start(g), 0);
  EXPECT_EQ(json_gener_generate_string(g, "platform version"), 0);
  EXPECT_EQ(json_gener_generate_string(g, "1.0"), 0);
  EXPECT_EQ(json_gener_generate_string(g, "list"), 0);
  EXPECT_EQ(json_gener_generate_array_start(g), 0);
  EXPECT_EQ(json_gener_generate_null(g), 0);
  EXPECT_EQ(json_gener_generate_boolean(g, 0), 0);
  EXPECT_EQ(json_gener_generate_integer(g, -7), 0);
  EXPECT_EQ(json_gener_generate_decimal(g, 2.5), 0);
  EXPECT_EQ(json_gener_generate_object_start(g), 0);
  EXPECT_EQ(json_gener_generate_object_end(g), 0);
  EXPECT_EQ(json_gener_generate_array_end(g), 0);
  EXPECT_EQ(json_gener_generate_object_end(g), 0);
}

TEST(JsonGenerator, CompactAndIndentedLayouts) {
  EXPECT_EQ(generate(nullptr, object_holding_each_value_kind),
            "{\"platform version\":\"1.0\",\"list\":[null,false,-7,2.5,{}]}");
  EXPECT_EQ(generate("  ", object_holding_each_value_kind),
            "{\n"
            "  \"platform version\": \"1.0\",\n"
            "  \"list\": [\n"
            "    null,\n"
            "    false,\n"
            "    -7,\n"
            "    2.5,\n"
            "    {\n"
            "\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

TEST(JsonGenerator, EscapesControlCharactersAndPassesOtherBytes) {
  std::string out = generate(nullptr, [](json_gener_t* g) {
    EXPECT_EQ(json_gener_generate_string(g, "\x01\x1f\b\f\n\r\t\"\\/\x7f\xC3\xA9\xFF"), 0);
  });
  EXPECT_EQ(out, "\"\\u0001\\u001F\\b\\f\\n\\r\\t\\\"\\\\/\x7f\xC3\xA9\xFF\"");
}

TEST(JsonGenerator, RefusalsAreMinusOne) {
  generate(nullptr, [](json_gener_t* g) {
    EXPECT_EQ(json_gener_generate_object_start(g), 0);
    EXPECT_EQ(json_gener_generate_integer(g, 1), -1);  // a key must be a string
    EXPECT_EQ(json_gener_generate_object_end(g), 0);
    EXPECT_EQ(json_gener_generate_null(g), -1);  // the document is complete
    EXPECT_EQ(json_gener_generate_decimal(g, 1.0 / 0.0), -1);
  });
  EXPECT_EQ(generate(nullptr, [](json_gener_t* g) {
              EXPECT_EQ(json_gener_generate_decimal(g, 0.0 / 0.0), -1);
            }),
            "");
}

}  // namespace
