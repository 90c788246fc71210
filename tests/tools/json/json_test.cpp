// The JSON pull lexer and the generator over yajl.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <yajl/yajl_parse.h>

#include <algorithm>
#include <ostream>
#include <random>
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

// An input stream over a text that remembers how much of it has been read.
struct CountedIn {
  istream_t base;
  const std::string* text;
  uint64_t position;
};

uint64_t counted_read(istream_t* self, void* buffer, uint64_t length) {
  auto* in = reinterpret_cast<CountedIn*>(self);
  uint64_t count = std::min<uint64_t>(length, in->text->size() - in->position);
  memcpy(buffer, in->text->data() + in->position, count);
  in->position += count;
  return count;
}

// Every token the lexer hands out for the text, what it printed on standard output, and how
// much of the input had been read when each token came out and when the tokens ended.
struct Lexed {
  std::vector<std::string> tokens;
  std::string printed;
  std::vector<uint64_t> read_at;
  uint64_t read_at_end = 0;
};

Lexed lex_uncaptured(const std::string& text) {
  Lexed out;
  CountedIn in{{counted_read, nullptr, nullptr}, &text, 0};
  json_lexer_t* lexer = json_create_lexer(&in.base);
  while (const json_token_t* t = json_lexer_consume(lexer)) {
    out.tokens.push_back(render(*t));
    out.read_at.push_back(in.position);
  }
  out.read_at_end = in.position;
  EXPECT_EQ(json_lexer_end_of_stream(lexer), 1);
  json_destroy_lexer(lexer);
  return out;
}

Lexed lex(const std::string& text, bool capture = true) {
  if (!capture) return lex_uncaptured(text);
  testing::internal::CaptureStdout();
  Lexed out = lex_uncaptured(text);
  fflush(stdout);
  out.printed = testing::internal::GetCapturedStdout();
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

// The chunks that a long token spans after the one where it begins go to yajl as one piece. Each
// long token must arrive whole, with the short tokens around it, wherever the chunks end.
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

// What yajl calls back, as rendered tokens into the vector that context points to.
int add_token(void* context, json_token_t token) {
  static_cast<std::vector<std::string>*>(context)->push_back(render(token));
  return 1;
}

int add_plain(void* context, int32_t kind) { return add_token(context, json_token_t{kind, {}}); }

int add_text(void* context, int32_t kind, const unsigned char* bytes, size_t length) {
  std::string copy(reinterpret_cast<const char*>(bytes), length);
  json_token_t token{kind, {}};
  token.value.text = copy.data();
  return add_token(context, token);
}

const yajl_callbacks token_callbacks = {
    [](void* c) { return add_plain(c, JSON_NULL); },
    [](void* c, int v) {
      json_token_t t{JSON_BOOLEAN, {}};
      t.value.boolean = v != 0;
      return add_token(c, t);
    },
    [](void* c, long long v) {
      json_token_t t{JSON_INTEGER, {}};
      t.value.integer = v;
      return add_token(c, t);
    },
    [](void* c, double v) {
      json_token_t t{JSON_DECIMAL, {}};
      t.value.decimal = v;
      return add_token(c, t);
    },
    nullptr,
    [](void* c, const unsigned char* b, size_t n) { return add_text(c, JSON_STRING, b, n); },
    [](void* c) { return add_plain(c, JSON_OBJECT_START); },
    [](void* c, const unsigned char* b, size_t n) { return add_text(c, JSON_OBJECT_KEY, b, n); },
    [](void* c) { return add_plain(c, JSON_OBJECT_END); },
    [](void* c) { return add_plain(c, JSON_ARRAY_START); },
    [](void* c) { return add_plain(c, JSON_ARRAY_END); },
};

// The lexer must give exactly what yajl gives when it is fed the input 1024 bytes at a time:
// the tokens of a chunk are handed out once yajl has taken the whole chunk, and yajl's first
// refusal drops the tokens of its chunk, prints yajl's verbose text and ends the tokens.
Lexed lex_chunk_by_chunk(const std::string& text) {
  Lexed out;
  std::vector<std::string> chunk_tokens;
  yajl_handle parser = yajl_alloc(&token_callbacks, nullptr, &chunk_tokens);
  for (uint64_t at = 0; at < text.size(); at += 1024) {
    const uint64_t length = std::min<uint64_t>(1024, text.size() - at);
    chunk_tokens.clear();
    out.read_at_end = at + length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (yajl_parse(parser, bytes, length) != yajl_status_ok) {
      unsigned char* error = yajl_get_error(parser, 1, nullptr, 0);
      out.printed = reinterpret_cast<char*>(error) + std::string("\n");
      yajl_free_error(parser, error);
      break;
    }
    out.tokens.insert(out.tokens.end(), chunk_tokens.begin(), chunk_tokens.end());
    out.read_at.insert(out.read_at.end(), chunk_tokens.size(), at + length);
  }
  yajl_free(parser);
  return out;
}

// yajl centres the blank line of its verbose error on the error's offset in what it was handed
// at once, so an error inside or just after a long token can show that line at another width.
std::string without_blank_line_width(const std::string& printed) {
  std::string out;
  size_t begin = 0;
  while (begin < printed.size()) {
    size_t end = printed.find('\n', begin);
    if (end == std::string::npos) end = printed.size();
    std::string line = printed.substr(begin, end - begin);
    out += line.find_first_not_of(' ') == std::string::npos ? "(blank)" : line;
    out += '\n';
    begin = end + 1;
  }
  return out;
}

// A string's body of about `length` bytes from a mix of plain bytes, every kind of escape and
// UTF-8 of two to four bytes, so that each of them meets a chunk's end as the document shifts.
std::string string_body(size_t length, unsigned seed) {
  static const char* const parts[] = {"ab", "\\n", "\\\"", "\\\\", "\\/", "\\b\\f\\r\\t", "\\u00e9", "\\u20AC",
                                      "\\ud83d\\ude00", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x", " "};
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < length) out += parts[random() % std::size(parts)];
  return out;
}

std::string digits(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; i++) out += static_cast<char>('1' + i % 9);
  return out;
}

std::string blanks(size_t count) { return std::string(count, ' '); }

struct GridCase {
  const char* label;
  std::string (*document)(size_t gap);  // the document with a run of `gap` blanks in a place of its own
  std::vector<size_t> gaps;
};

const GridCase grid_cases[] = {
    {"long strings and short tokens",
     [](size_t gap) {
       return "[\"" + string_body(2500, 1) + "\\\\\"," + blanks(gap) + "\"" + string_body(1100, 2) +
              "\", 1, -20, 3.5e1, true, false, null, {}, \"\", {\"k\": 0}]";
     },
     {0, 1}},
    {"dense short tokens",
     [](size_t gap) {
       return blanks(gap) +
              "{\"a\":[0,-0,12,-345,6.75,-0.5e+2,1E-3,8e9,true,false,null,\"s\",\"\\u00e9\",[],{}],\"b\":1}";
     },
     {0}},
    {"long key",
     [](size_t gap) {
       return "{\"" + string_body(2000, 3) + "\":" + blanks(gap) + "[null, \"" + string_body(1300, 4) + "\"]}";
     },
     {0, 1024}},
    {"long numbers",
     [](size_t gap) { return "[" + blanks(gap) + "-0." + digits(2100) + "e+17, 1." + digits(1500) + ", 7]"; },
     {0, 3}},
    {"integer too large", [](size_t gap) { return "[1, " + blanks(gap) + digits(1500) + "]"; }, {0}},
    {"blank run", [](size_t gap) { return "[1," + blanks(3000) + "2," + blanks(gap) + "\"x\"]"; }, {0, 1023}},
    // The text after the document is checked only in a chunk that is parsed.
    {"text after the document",
     [](size_t gap) { return "{\"a\": \"" + string_body(2047, 5) + "\"}" + blanks(gap) + "@"; },
     {0, 1, 500, 1500}},
    {"text after a short document", [](size_t gap) { return "\"14\"" + blanks(gap) + "x"; }, {0, 1030}},
    {"long string after the document",
     [](size_t gap) { return "1 " + blanks(gap) + "\"" + string_body(2000, 6) + "\""; },
     {0}},
    {"long number after the document", [](size_t gap) { return "[]" + blanks(gap) + "-" + digits(2000) + " "; },
     {0}},
    // The input ends inside a token: no end-of-input check, no error.
    {"input ends inside a string", [](size_t gap) { return "[" + blanks(gap) + "\"" + string_body(3000, 7); },
     {0}},
    {"input ends inside a number", [](size_t gap) { return "[" + blanks(gap) + "-1." + digits(2000); }, {0}},
    {"input ends inside a literal",
     [](size_t gap) { return "[\"" + string_body(1500, 8) + "\", " + blanks(gap) + "fals"; },
     {0}},
    // Errors inside a long string, each in a chunk after the one where the string begins.
    {"invalid byte in a string",
     [](size_t) { return "[\"" + string_body(1500, 9) + "\xFF" + string_body(1000, 10) + "\"]"; },
     {0}},
    {"control byte in a string",
     [](size_t) { return "[\"" + string_body(1500, 11) + "\x01" + string_body(1000, 12) + "\"]"; },
     {0}},
    {"bad escape",
     [](size_t) { return "[\"" + string_body(1500, 13) + "\\x" + string_body(1000, 14) + "\"]"; },
     {0}},
    {"bad hex escape", [](size_t) { return "{\"" + string_body(1500, 15) + "\\u12G4\": 1}"; }, {0}},
    {"quote inside UTF-8",
     [](size_t) { return "[\"" + string_body(1500, 16) + "\xE2\x82\"" + string_body(100, 17) + "\"]"; },
     {0}},
    // Errors just after long tokens and lexical errors between short ones.
    {"missing colon after a long key",
     [](size_t gap) { return "{\"" + string_body(1500, 18) + "\"" + blanks(gap) + "1}"; },
     {0, 1}},
    {"a reader fault before a later error",
     [](size_t gap) {
       return "{\"system types\": {\"web\": {\"majors\": {\"" + string_body(1500, 19) + "\": 5," + blanks(gap) +
              "@}}}}";
     },
     {0, 1000}},
    {"digits after a leading zero", [](size_t gap) { return "[1, 0" + digits(1500) + blanks(gap) + "]"; }, {0}},
    {"long exponents", [](size_t) { return "[1E-" + digits(1200) + ", 2e+" + digits(1100) + "]"; }, {0}},
    {"bad fraction", [](size_t) { return std::string("[1.e5]"); }, {0}},
    {"bad exponent", [](size_t) { return std::string("[2, 1e+]"); }, {0}},
    {"lone minus", [](size_t) { return std::string("[3, -x]"); }, {0}},
    {"bad literal", [](size_t) { return std::string("[true, nul]"); }, {0}},
    {"comment", [](size_t) { return std::string("[1] // no"); }, {0}},
};

// Standard output sent to a file over many runs and read back after each: far cheaper than a
// capture per run. An expectation that failed meanwhile would print into the file, so callers
// keep the first difference and report it once the tap is gone.
class StdoutTap {
 public:
  StdoutTap() : file_(tmpfile()) {
    fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutTap() {
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    fclose(file_);
  }
  StdoutTap(const StdoutTap&) = delete;
  StdoutTap& operator=(const StdoutTap&) = delete;

  // What was printed since the last call.
  std::string take() {
    fflush(stdout);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = pread(fileno(file_), buffer, sizeof buffer, offset_)) > 0) {
      out.append(buffer, static_cast<size_t>(got));
      offset_ += got;
    }
    return out;
  }

 private:
  FILE* file_;
  int saved_;
  off_t offset_ = 0;
};

// How the lexer's result for text differs from chunk-by-chunk feeding, or "" when it does not.
std::string compare_with_chunk_by_chunk(const std::string& text, StdoutTap& tap) {
  const Lexed want = lex_chunk_by_chunk(text);
  Lexed got = lex_uncaptured(text);
  got.printed = tap.take();
  if (got.tokens != want.tokens || got.read_at != want.read_at) {
    size_t i = 0;
    while (i < got.tokens.size() && i < want.tokens.size() && got.tokens[i] == want.tokens[i] &&
           got.read_at[i] == want.read_at[i]) {
      i++;
    }
    auto show = [i](const Lexed& l) {
      return i < l.tokens.size() ? l.tokens[i].substr(0, 40) + " after " + std::to_string(l.read_at[i]) + " bytes"
                                 : std::string("no token");
    };
    return "token " + std::to_string(i) + ": " + show(got) + ", not " + show(want);
  }
  if (got.read_at_end != want.read_at_end) {
    return "ended after " + std::to_string(got.read_at_end) + " bytes, not " + std::to_string(want.read_at_end);
  }
  if (without_blank_line_width(got.printed) != without_blank_line_width(want.printed)) {
    return "printed \"" + got.printed + "\", not \"" + want.printed + "\"";
  }
  return "";
}

// Each document is shifted by 0 to 1023 leading blanks, so that each of its bytes meets the end
// of a chunk: same tokens, each handed out with as much of the input read, and the same error.
TEST(JsonLexer, GivesWhatChunkByChunkFeedingGivesWhereverTheChunksEnd) {
  const std::string difference = [] {
    StdoutTap tap;
    for (const GridCase& c : grid_cases) {
      for (size_t gap : c.gaps) {
        const std::string document = c.document(gap);
        for (size_t shift = 0; shift < 1024; shift++) {
          std::string found = compare_with_chunk_by_chunk(blanks(shift) + document, tap);
          if (!found.empty()) {
            return found + " (" + c.label + ", gap " + std::to_string(gap) + ", shift " +
                   std::to_string(shift) + ")";
          }
        }
      }
    }
    return std::string();
  }();
  EXPECT_EQ(difference, "");
}

// Every byte value after each part of a token that spans chunks, placed as the last byte of a
// chunk and as the first of the next: the lexer ends the token where yajl does, whether yajl
// completes it there or refuses the byte.
TEST(JsonLexer, EveryByteInALongTokenEndsItWhereYajlDoes) {
  const std::string body = string_body(1500, 20);
  const std::string plain(1500, 'x');  // with no escape before the one under test
  const std::string d = digits(1200);
  const struct {
    std::string before, after;
  } contexts[] = {
      {"[\"" + body, body + "\"]"},
      {"[\"" + body + "\\", body + "\"]"},
      {"[\"" + plain + "\\\\", plain + "\"]"},
      {"[\"" + body + "\\u0", "00\"]"},
      {"[\"" + body, "\x80\x80\x80" + body + "\"]"},
      {"[\"" + body + "\xE2", "\x82" + body + "\"]"},
      {"[\"" + body + "\xF0\x9F\x98", body + "\"]"},
      {"[\"" + body + "\"", " 1]"},
      {"[-", d + "]"},
      {"[0", d + "]"},
      {"[-" + d, d + " ]"},
      {"[" + d + ".", d + "]"},
      {"[" + d + "." + d, d + " ]"},
      {"[" + d + "e", d + "]"},
      {"[" + d + "E-", d + "]"},
      {"[" + d + "e" + d, d + " ]"},
      {"[\"" + body + "\", t", "ue]"},
      {"[\"" + body + "\", fals", "]"},
      {"[\"" + body + "\", nu", "l]"},
      {"\"" + body + "\"", " " + body},
  };
  const std::string difference = [&] {
    StdoutTap tap;
    for (const auto& c : contexts) {
      for (int byte = 0; byte < 256; byte++) {
        for (size_t at : {1023, 1024}) {
          const size_t shift = (at + 1024 - c.before.size() % 1024) % 1024;
          const std::string text = blanks(shift) + c.before + static_cast<char>(byte) + c.after;
          std::string found = compare_with_chunk_by_chunk(text, tap);
          if (!found.empty()) {
            return found + " (byte " + std::to_string(byte) + " in context " + std::to_string(&c - contexts) + ")";
          }
        }
      }
    }
    return std::string();
  }();
  EXPECT_EQ(difference, "");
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
