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

}  // namespace

struct json_lexer_t {
  yajl_callbacks callbacks;
  yajl_handle parser;
  istream_t* stream;  // borrowed; null once the input ended or failed
  // yajl lexes a token that spans pieces again from its start with every piece, so a piece of
  // fixed size makes a long string cost its length squared. The next piece is therefore never
  // smaller than what is pending (the bytes fed since the last token ended): what is lexed
  // again never exceeds what is new, and the buffer stays within the longest stretch of input
  // without a token's end. Ordinary documents are still read 1024 bytes at a time.
  unsigned char* chunk;
  uint64_t chunk_capacity;
  uint64_t chunk_length;
  uint64_t pending;
  uint64_t token_end;  // in the piece being parsed: where the last token so far ended
  // One chunk can complete more than a chunk's worth of tokens (a run of closing brackets after
  // a pending value), so the queue grows instead of holding a fixed 1024.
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
  // Verbose form, but without the JSON text: yajl then renders its context line empty.
  unsigned char* text = yajl_get_error(lexer->parser, 1, nullptr, 0);
  if (text != nullptr) {
    puts(reinterpret_cast<char*>(text));
    yajl_free_error(lexer->parser, text);
  }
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
    uint64_t piece = lexer->pending > chunk_size ? lexer->pending : chunk_size;
    if (piece > lexer->chunk_capacity) {
      // Its bytes are all parsed: nothing to keep.
      free(lexer->chunk);
      lexer->chunk = static_cast<unsigned char*>(tools_malloc(piece));
      lexer->chunk_capacity = piece;
    }
    lexer->chunk_length = istream_read_len(lexer->stream, lexer->chunk, piece);
    if (lexer->chunk_length == 0) {
      // yajl's end-of-input check never runs: a value cut short simply runs out of tokens.
      lexer->stream = nullptr;
      return nullptr;
    }
    lexer->token_end = 0;
    if (yajl_parse(lexer->parser, lexer->chunk, lexer->chunk_length) != yajl_status_ok) {
      report_parse_error(lexer);
      clear_queue(lexer);
      lexer->stream = nullptr;
      return nullptr;
    }
    lexer->pending = lexer->count > 0 ? lexer->chunk_length - lexer->token_end
                                      : tools_add_size(lexer->pending, lexer->chunk_length);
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
