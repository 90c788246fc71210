/* The tools' JSON layer over yajl: a pull lexer that feeds a stream to yajl's callback parser
 * in chunks of 1024 bytes (the chunks that a long token spans after the one where it begins go
 * as one piece, so that its time stays linear in its length) and hands out the callbacks as
 * tokens, and a generator that prints through an output stream. */
#pragma once

#include <stdint.h>

#include "toolbox/stream_t.h"

enum json_token_kind : int32_t {
  JSON_NULL = 0,
  JSON_BOOLEAN = 1,
  JSON_INTEGER = 2,
  JSON_DECIMAL = 3,
  JSON_STRING = 4,
  JSON_OBJECT_KEY = 5,
  JSON_OBJECT_START = 6,
  JSON_OBJECT_END = 7,
  JSON_ARRAY_START = 8,
  JSON_ARRAY_END = 9,
};

struct json_token_t {
  int32_t kind;  // json_token_kind
  union {
    int32_t boolean;  // 0 or 1
    int64_t integer;
    double decimal;
    char* text;  // string or key: NUL-terminated, owned by the lexer
  } value;
};

typedef struct json_lexer_t json_lexer_t;
typedef struct json_gener_t json_gener_t;

/* A lexer over stream, which stays the caller's and must outlive the lexer. A null stream
 * gives a lexer without tokens. Destroy with json_destroy_lexer. */
json_lexer_t* json_create_lexer(istream_t* stream);
/* Frees the queued string copies, the parser and the lexer; null is ignored. */
void json_destroy_lexer(json_lexer_t* lexer);

/* The next token without taking it, or null when there is none: the input ended, or yajl
 * refused it (its error text then went to standard output). The token, and a string or key
 * it holds, stay valid until the next peek or consume that has to read more input, or the
 * lexer's destruction: copy what you keep. */
const json_token_t* json_lexer_peek(json_lexer_t* lexer);
/* 1 when no further token exists, else 0. */
int json_lexer_end_of_stream(json_lexer_t* lexer);
/* Takes the next token, or gives null when there is none. */
const json_token_t* json_lexer_consume(json_lexer_t* lexer);
/* Each takes the next token whatever its kind: 0 (and its value) when it has the wanted kind,
 * else -1. A string handed out is lent as for json_lexer_peek. */
int json_lexer_consume_null(json_lexer_t* lexer);
int json_lexer_consume_boolean(json_lexer_t* lexer, int32_t* value);
int json_lexer_consume_integer(json_lexer_t* lexer, int64_t* value);
int json_lexer_consume_decimal(json_lexer_t* lexer, double* value);
int json_lexer_consume_string(json_lexer_t* lexer, const char** value);
int json_lexer_consume_object_key(json_lexer_t* lexer, const char** value);
int json_lexer_consume_object_start(json_lexer_t* lexer);
int json_lexer_consume_object_end(json_lexer_t* lexer);
int json_lexer_consume_array_start(json_lexer_t* lexer);
int json_lexer_consume_array_end(json_lexer_t* lexer);

/* A generator printing each piece to stream at once (write failures of the stream are not
 * seen). With an indent text the output is indented with it, without one it is compact.
 * stream and indent must outlive the generator. Destroy with json_destroy_gener. */
json_gener_t* json_create_gener(ostream_t* stream, const char* indent);
/* Frees the generator; the stream stays open. Null is ignored. */
void json_destroy_gener(json_gener_t* gener);
/* Each: 0 when yajl takes the value, else -1. A string in key position becomes the key;
 * strings are written up to their first NUL byte. REQUIRES: text is not null. */
int json_gener_generate_null(json_gener_t* gener);
int json_gener_generate_boolean(json_gener_t* gener, int32_t value);
int json_gener_generate_integer(json_gener_t* gener, int64_t value);
int json_gener_generate_decimal(json_gener_t* gener, double value);
int json_gener_generate_string(json_gener_t* gener, const char* text);
int json_gener_generate_object_start(json_gener_t* gener);
int json_gener_generate_object_end(json_gener_t* gener);
int json_gener_generate_array_start(json_gener_t* gener);
int json_gener_generate_array_end(json_gener_t* gener);
