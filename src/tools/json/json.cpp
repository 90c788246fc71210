// The tools' JSON layer over yajl: the lexer, which feeds a stream to yajl's callback parser and
// hands out its callbacks as tokens, with the scan that finds where a token spanning chunks ends;
// and the generator, which prints yajl's text through an output stream.
#include "json/json.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include "runtime/memory.h"
#include "runtime/stream.h"

namespace {

constexpr uint64_t chunk_size = 1024;

/* Where the bytes read so far leave yajl's lexer: outside any token, or inside a string, a number
 * (one state per part of its grammar) or a literal. */
enum scan_state : uint8_t {
  SCAN_OUTSIDE,
  SCAN_STRING,
  SCAN_ESCAPE,    // after a backslash
  SCAN_HEX,       // in a \u escape, with `scan_due` hex digits to come
  SCAN_UTF8,      // in a character of several bytes, with `scan_due` more to come
  SCAN_MINUS,     // a number's leading minus
  SCAN_ZERO,      // a leading zero, which no digit may follow
  SCAN_INTEGER,
  SCAN_POINT,     // a decimal point, which needs a digit
  SCAN_FRACTION,
  SCAN_E,         // an exponent's letter, which needs a sign or a digit
  SCAN_E_SIGN,
  SCAN_EXPONENT,
  SCAN_LITERAL,   // true, false or null, with `literal_rest` to come
};

}  // namespace

struct json_lexer_t {
  yajl_callbacks callbacks;
  yajl_handle parser;
  istream_t* stream;  // borrowed; null once the input ended or failed
  // yajl lexes a token that spans pieces again from its start with every piece, so 1024-byte
  // pieces would make a long token cost its length squared. The chunks that follow the one where
  // a token begins and that lie inside it therefore go to yajl as one piece, together with the
  // chunk where it ends. Those chunks complete no token, so the tokens, what an error drops and
  // the text checked after the document are those of chunk-by-chunk feeding. The piece holds
  // at most the longest token and one chunk.
  // The scan below finds where such a token ends: yajl's own state is hidden.
  unsigned char* chunk;  // the piece
  uint64_t chunk_capacity;
  uint64_t chunk_length;
  bool input_ended;  // a read gave nothing: the next refill ends the lexer
  uint8_t scan;      // scan_state where the scan stopped: between pieces, at the last one's end
  uint8_t scan_due;
  const char* literal_rest;
  uint64_t token_end;  // in the piece being parsed: where the last token so far ended
  // A piece can complete one token more than the bytes of its last chunk (a value pending from
  // before it, then a run of closing brackets), so the queue grows instead of holding a fixed 1024.
  json_token_t* tokens;
  uint64_t capacity;
  uint64_t read_index;
  uint64_t count;
  // The string and key copies of the queued tokens, one after the other, each with its
  // terminator: one block that lives as long as the lexer instead of a malloc per copy.
  char* texts;
  uint64_t texts_capacity;
  uint64_t texts_length;
};

struct json_gener_t {
  yajl_gen generator;
};

namespace {

/* An allocation that fails ends the program, as everywhere in the tools: a callback that
 * refused its token would make yajl cancel, and the failure would read as bad JSON. */
json_token_t* queue_token(void* context, int32_t kind) {
  auto* lexer = static_cast<json_lexer_t*>(context);
  if (lexer->count == lexer->capacity) {
    lexer->capacity = tools_mul_size(lexer->capacity, 2);
    lexer->tokens = static_cast<json_token_t*>(
        tools_realloc(lexer->tokens, tools_mul_size(lexer->capacity, sizeof(json_token_t))));
  }
  json_token_t* token = &lexer->tokens[lexer->count++];
  // yajl calls back as soon as it has lexed the token, with its offset just past it.
  lexer->token_end = yajl_get_bytes_consumed(lexer->parser);
  token->kind = kind;
  token->value.integer = 0;
  return token;
}

int on_plain(void* context, int32_t kind) {
  queue_token(context, kind);
  return 1;
}

int on_null(void* context) { return on_plain(context, JSON_NULL); }
int on_start_map(void* context) { return on_plain(context, JSON_OBJECT_START); }
int on_end_map(void* context) { return on_plain(context, JSON_OBJECT_END); }
int on_start_array(void* context) { return on_plain(context, JSON_ARRAY_START); }
int on_end_array(void* context) { return on_plain(context, JSON_ARRAY_END); }

int on_boolean(void* context, int value) {
  queue_token(context, JSON_BOOLEAN)->value.boolean = value != 0;
  return 1;
}

int on_integer(void* context, long long value) {
  queue_token(context, JSON_INTEGER)->value.integer = value;
  return 1;
}

int on_double(void* context, double value) {
  queue_token(context, JSON_DECIMAL)->value.decimal = value;
  return 1;
}

/* The copy's offset stands in the token until the chunk is parsed (the block may still move);
 * publish_texts then turns offsets into pointers. */
int on_text(void* context, int32_t kind, const unsigned char* text, size_t length) {
  auto* lexer = static_cast<json_lexer_t*>(context);
  uint64_t offset = lexer->texts_length;
  uint64_t end;
  if (__builtin_add_overflow(offset, length, &end) || __builtin_add_overflow(end, 1, &end)) {
    tools_out_of_memory();
  }
  if (end > lexer->texts_capacity) {
    uint64_t capacity = tools_mul_size(lexer->texts_capacity, 2);
    lexer->texts_capacity = capacity < end ? end : capacity;
    lexer->texts = static_cast<char*>(tools_realloc(lexer->texts, lexer->texts_capacity));
  }
  memcpy(lexer->texts + offset, text, length);
  lexer->texts[offset + length] = 0;
  lexer->texts_length = end;
  queue_token(context, kind)->value.integer = static_cast<int64_t>(offset);
  return 1;
}

void publish_texts(json_lexer_t* lexer) {
  for (uint64_t i = 0; i < lexer->count; i++) {
    json_token_t& token = lexer->tokens[i];
    if (token.kind == JSON_STRING || token.kind == JSON_OBJECT_KEY) {
      token.value.text = lexer->texts + token.value.integer;
    }
  }
}

int on_string(void* context, const unsigned char* text, size_t length) {
  return on_text(context, JSON_STRING, text, length);
}

int on_map_key(void* context, const unsigned char* text, size_t length) {
  return on_text(context, JSON_OBJECT_KEY, text, length);
}

void clear_queue(json_lexer_t* lexer) {
  lexer->read_index = 0;
  lexer->count = 0;
  lexer->texts_length = 0;
}

void report_parse_error(json_lexer_t* lexer) {
  // Verbose form, but without the JSON text: yajl then renders its context line blank, as wide
  // as the error's offset in the piece makes it, so after a joined piece it can differ in width
  // from the line of a lone chunk.
  unsigned char* text = yajl_get_error(lexer->parser, 1, nullptr, 0);
  if (text != nullptr) {
    puts(reinterpret_cast<char*>(text));
    // Out now: the reader's failure line on standard error follows it, also where both go to
    // one file and standard output is held in blocks.
    fflush(stdout);
    yajl_free_error(lexer->parser, text);
  }
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/* The continuation bytes that yajl wants after the first byte of a UTF-8 character, or -1 for a
 * byte that starts none. yajl looks at the bit patterns alone. */
int utf8_continuations(unsigned char c) {
  if (c >> 5 == 0x6) return 1;
  if (c >> 4 == 0xE) return 2;
  if (c >> 3 == 0x1E) return 3;
  return -1;
}

/* Moves the scan over bytes that follow those scanned so far. When a token is open before them,
 * the scan stops where yajl's lexer ends it and gives true: a string at its closing quote, a
 * literal at its last letter, a number at the first byte that cannot continue it (yajl reads that
 * byte before it hands out the number), and any of them at a byte that yajl refuses in it. What
 * follows is scanned once the piece is parsed, from its last token on. */
bool scan_bytes(json_lexer_t* lexer, const unsigned char* bytes, uint64_t length) {
  const bool open_before = lexer->scan != SCAN_OUTSIDE;
  uint8_t state = lexer->scan;
  uint8_t due = lexer->scan_due;
  const char* rest = lexer->literal_rest;
  bool ended = false;
  // The token ends with this byte, which yajl takes in it or refuses.
  auto end_with_byte = [&] {
    state = SCAN_OUTSIDE;
    ended = true;
  };
  for (uint64_t i = 0; i < length && !(open_before && ended); i++) {
    const unsigned char c = bytes[i];
    switch (state) {
      case SCAN_OUTSIDE:
        break;
      case SCAN_STRING:
        if (c == '\\') {
          state = SCAN_ESCAPE;
        } else if (c >= 0x80) {
          const int more = utf8_continuations(c);
          if (more < 0) {
            end_with_byte();
          } else {
            state = SCAN_UTF8;
            due = static_cast<uint8_t>(more);
          }
        } else if (c == '"' || c < 0x20) {
          end_with_byte();
        }
        continue;
      case SCAN_ESCAPE:
        if (c == 'u') {
          state = SCAN_HEX;
          due = 4;
        } else if (memchr("\"\\/bfnrt", c, 8) != nullptr) {
          state = SCAN_STRING;
        } else {
          end_with_byte();
        }
        continue;
      case SCAN_HEX:
        if (!is_hex_digit(c)) end_with_byte();
        else if (--due == 0) state = SCAN_STRING;
        continue;
      case SCAN_UTF8:
        if (c >> 6 != 0x2) end_with_byte();
        else if (--due == 0) state = SCAN_STRING;
        continue;
      case SCAN_LITERAL:
        if (c != *rest || *++rest == 0) end_with_byte();
        continue;
      case SCAN_MINUS:
        if (c == '0') state = SCAN_ZERO;
        else if (is_digit(c)) state = SCAN_INTEGER;
        else break;
        continue;
      case SCAN_ZERO:
      case SCAN_INTEGER:
      case SCAN_FRACTION:
        if (is_digit(c) && state != SCAN_ZERO) continue;
        if (c == '.' && state != SCAN_FRACTION) state = SCAN_POINT;
        else if (c == 'e' || c == 'E') state = SCAN_E;
        else break;
        continue;
      case SCAN_POINT:
        if (!is_digit(c)) break;
        state = SCAN_FRACTION;
        continue;
      case SCAN_E:
        if (c == '+' || c == '-') state = SCAN_E_SIGN;
        else if (is_digit(c)) state = SCAN_EXPONENT;
        else break;
        continue;
      case SCAN_E_SIGN:
      case SCAN_EXPONENT:
        if (!is_digit(c)) break;
        state = SCAN_EXPONENT;
        continue;
    }
    // Outside, or a number ended before c: c is a blank, a one-byte token, a byte that yajl
    // refuses, or the start of a token.
    if (state != SCAN_OUTSIDE) {
      state = SCAN_OUTSIDE;
      ended = true;
    }
    if (c == '"') {
      state = SCAN_STRING;
    } else if (c == '-') {
      state = SCAN_MINUS;
    } else if (c == '0') {
      state = SCAN_ZERO;
    } else if (is_digit(c)) {
      state = SCAN_INTEGER;
    } else if (c == 't' || c == 'f' || c == 'n') {
      rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
      state = SCAN_LITERAL;
    }
  }
  lexer->scan = state;
  lexer->scan_due = due;
  lexer->literal_rest = rest;
  return open_before && ended;
}

/* Reads the next piece into chunk: one chunk, or, when joining (a token begun before is still
 * open), the chunks up to the one where it ends, scanned up to there as they come. Its length, 0
 * at the end of the input. */
uint64_t read_piece(json_lexer_t* lexer, bool joining) {
  lexer->chunk_length = 0;
  while (!lexer->input_ended) {
    if (lexer->chunk_capacity - lexer->chunk_length < chunk_size) {
      uint64_t capacity = tools_mul_size(lexer->chunk_capacity, 2);
      lexer->chunk = static_cast<unsigned char*>(tools_realloc(lexer->chunk, capacity));
      lexer->chunk_capacity = capacity;
    }
    unsigned char* bytes = lexer->chunk + lexer->chunk_length;
    uint64_t got = istream_read_len(lexer->stream, bytes, chunk_size);
    // The lexer ends at the first read that gives nothing, as if the chunks went one by one.
    lexer->input_ended = got == 0;
    lexer->chunk_length += got;
    if (!joining || scan_bytes(lexer, bytes, got)) break;
  }
  return lexer->chunk_length;
}

const json_token_t* take(json_lexer_t* lexer) {
  const json_token_t* token = json_lexer_peek(lexer);
  if (token != nullptr) lexer->read_index++;
  return token;
}

int take_kind(json_lexer_t* lexer, int32_t kind) {
  const json_token_t* token = take(lexer);
  return token != nullptr && token->kind == kind ? 0 : -1;
}

void print_piece(void* context, const char* text, size_t length) {
  // Failures of the stream are not reported through the generator.
  (void)ostream_write_len(static_cast<ostream_t*>(context), text, length);
}

int generated(yajl_gen_status status) { return status == yajl_gen_status_ok ? 0 : -1; }

// yajl's own allocator leaves some failed reallocs unchecked and then writes through null; on the
// tools' functions every failure ends the program the way all others do.
void* yajl_block_malloc(void*, size_t size) { return tools_malloc(size); }
void* yajl_block_realloc(void*, void* block, size_t size) { return tools_realloc(block, size); }
void yajl_block_free(void*, void* block) { free(block); }
// yajl copies it into each handle.
yajl_alloc_funcs yajl_allocation = {yajl_block_malloc, yajl_block_realloc, yajl_block_free, nullptr};

}  // namespace

json_lexer_t* json_create_lexer(istream_t* stream) {
  auto* lexer = static_cast<json_lexer_t*>(tools_malloc(sizeof(json_lexer_t)));
  memset(static_cast<void*>(lexer), 0, sizeof *lexer);
  lexer->callbacks = yajl_callbacks{on_null,        on_boolean,  on_integer, on_double,
                                    nullptr,        on_string,   on_start_map, on_map_key,
                                    on_end_map,     on_start_array, on_end_array};
  lexer->parser = yajl_alloc(&lexer->callbacks, &yajl_allocation, lexer);
  lexer->capacity = chunk_size;
  lexer->tokens = static_cast<json_token_t*>(tools_malloc(lexer->capacity * sizeof(json_token_t)));
  lexer->texts_capacity = chunk_size;
  lexer->texts = static_cast<char*>(tools_malloc(lexer->texts_capacity));
  lexer->chunk_capacity = chunk_size;
  lexer->chunk = static_cast<unsigned char*>(tools_malloc(lexer->chunk_capacity));
  if (lexer->parser == nullptr) tools_out_of_memory();
  lexer->stream = stream;
  return lexer;
}

void json_destroy_lexer(json_lexer_t* lexer) {
  if (lexer == nullptr) return;
  yajl_free(lexer->parser);
  free(lexer->chunk);
  free(lexer->texts);
  free(lexer->tokens);
  free(lexer);
}

const json_token_t* json_lexer_peek(json_lexer_t* lexer) {
  if (lexer->stream == nullptr) return nullptr;
  if (lexer->read_index < lexer->count) return &lexer->tokens[lexer->read_index];
  clear_queue(lexer);
  for (;;) {
    const bool joining = lexer->scan != SCAN_OUTSIDE;
    if (read_piece(lexer, joining) == 0) {
      // yajl's end-of-input check never runs: a value cut short simply runs out of tokens.
      lexer->stream = nullptr;
      return nullptr;
    }
    if (yajl_parse(lexer->parser, lexer->chunk, lexer->chunk_length) != yajl_status_ok) {
      report_parse_error(lexer);
      clear_queue(lexer);
      lexer->stream = nullptr;
      return nullptr;
    }
    if (lexer->count > 0 || !joining) {
      // yajl leaves its lexer outside any token where it calls back, so the scan goes on only
      // past the piece's last token: most bytes of a document are lexed by yajl alone. A joined
      // piece without a token is the input ending inside one.
      const uint64_t from = lexer->count > 0 ? lexer->token_end : 0;
      lexer->scan = SCAN_OUTSIDE;
      scan_bytes(lexer, lexer->chunk + from, lexer->chunk_length - from);
    }
    if (lexer->chunk_capacity > chunk_size) {
      // The callbacks copied what they keep: a long token's piece goes now, before the reader
      // copies that token again.
      free(lexer->chunk);
      lexer->chunk = static_cast<unsigned char*>(tools_malloc(chunk_size));
      lexer->chunk_capacity = chunk_size;
    }
    if (lexer->count > 0) {
      publish_texts(lexer);
      return &lexer->tokens[0];
    }
  }
}

int json_lexer_end_of_stream(json_lexer_t* lexer) { return json_lexer_peek(lexer) == nullptr ? 1 : 0; }

const json_token_t* json_lexer_consume(json_lexer_t* lexer) { return take(lexer); }

int json_lexer_consume_null(json_lexer_t* lexer) { return take_kind(lexer, JSON_NULL); }

int json_lexer_consume_boolean(json_lexer_t* lexer, int32_t* value) {
  const json_token_t* token = take(lexer);
  if (token == nullptr || token->kind != JSON_BOOLEAN) return -1;
  *value = token->value.boolean;
  return 0;
}

int json_lexer_consume_integer(json_lexer_t* lexer, int64_t* value) {
  const json_token_t* token = take(lexer);
  if (token == nullptr || token->kind != JSON_INTEGER) return -1;
  *value = token->value.integer;
  return 0;
}

int json_lexer_consume_decimal(json_lexer_t* lexer, double* value) {
  const json_token_t* token = take(lexer);
  if (token == nullptr || token->kind != JSON_DECIMAL) return -1;
  *value = token->value.decimal;
  return 0;
}

int json_lexer_consume_string(json_lexer_t* lexer, const char** value) {
  const json_token_t* token = take(lexer);
  if (token == nullptr || token->kind != JSON_STRING) return -1;
  *value = token->value.text;
  return 0;
}

int json_lexer_consume_object_key(json_lexer_t* lexer, const char** value) {
  const json_token_t* token = take(lexer);
  if (token == nullptr || token->kind != JSON_OBJECT_KEY) return -1;
  *value = token->value.text;
  return 0;
}

int json_lexer_consume_object_start(json_lexer_t* lexer) { return take_kind(lexer, JSON_OBJECT_START); }
int json_lexer_consume_object_end(json_lexer_t* lexer) { return take_kind(lexer, JSON_OBJECT_END); }
int json_lexer_consume_array_start(json_lexer_t* lexer) { return take_kind(lexer, JSON_ARRAY_START); }
int json_lexer_consume_array_end(json_lexer_t* lexer) { return take_kind(lexer, JSON_ARRAY_END); }

json_gener_t* json_create_gener(ostream_t* stream, const char* indent) {
  auto* gener = static_cast<json_gener_t*>(tools_malloc(sizeof(json_gener_t)));
  gener->generator = yajl_gen_alloc(&yajl_allocation);
  if (gener->generator == nullptr) tools_out_of_memory();
  yajl_gen_config(gener->generator, yajl_gen_print_callback, print_piece, static_cast<void*>(stream));
  if (indent != nullptr) {
    yajl_gen_config(gener->generator, yajl_gen_beautify, 1);
    yajl_gen_config(gener->generator, yajl_gen_indent_string, indent);
  }
  return gener;
}

void json_destroy_gener(json_gener_t* gener) {
  if (gener == nullptr) return;
  yajl_gen_free(gener->generator);
  free(gener);
}

int json_gener_generate_null(json_gener_t* gener) { return generated(yajl_gen_null(gener->generator)); }

int json_gener_generate_boolean(json_gener_t* gener, int32_t value) {
  return generated(yajl_gen_bool(gener->generator, value));
}

int json_gener_generate_integer(json_gener_t* gener, int64_t value) {
  return generated(yajl_gen_integer(gener->generator, value));
}

int json_gener_generate_decimal(json_gener_t* gener, double value) {
  return generated(yajl_gen_double(gener->generator, value));
}

int json_gener_generate_string(json_gener_t* gener, const char* text) {
  return generated(yajl_gen_string(gener->generator, reinterpret_cast<const unsigned char*>(text),
                                   strlen(text)));
}

int json_gener_generate_object_start(json_gener_t* gener) {
  return generated(yajl_gen_map_open(gener->generator));
}

int json_gener_generate_object_end(json_gener_t* gener) {
  return generated(yajl_gen_map_close(gener->generator));
}

int json_gener_generate_array_start(json_gener_t* gener) {
  return generated(yajl_gen_array_open(gener->generator));
}

int json_gener_generate_array_end(json_gener_t* gener) {
  return generated(yajl_gen_array_close(gener->generator));
}
