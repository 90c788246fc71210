// Baseline for the tamsel benchmark: parses a JSON file with yajl and nothing else. The callbacks
// take every value and keep none, so yajl still decodes each string as a reader needs it. The
// file is read in 1024-byte chunks, as tamsel's lexer reads an ordinary document, or with
// --whole into memory first and parsed in one piece, the least work yajl can do with it.
//
//   bench_yajl_parse [--whole] FILE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <yajl/yajl_parse.h>

namespace {

int on_plain(void*) { return 1; }
int on_boolean(void*, int) { return 1; }
int on_integer(void*, long long) { return 1; }
int on_double(void*, double) { return 1; }
int on_text(void*, const unsigned char*, size_t) { return 1; }

// The whole file in one block (malloc'd, *length bytes), or null.
unsigned char* read_whole(FILE* file, size_t* length) {
  size_t capacity = 1 << 20;
  unsigned char* data = static_cast<unsigned char*>(malloc(capacity));
  *length = 0;
  size_t got;
  while (data != nullptr && (got = fread(data + *length, 1, capacity - *length, file)) > 0) {
    *length += got;
    if (*length == capacity) {
      capacity *= 2;
      unsigned char* grown = static_cast<unsigned char*>(realloc(data, capacity));
      if (grown == nullptr) free(data);
      data = grown;
    }
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  const bool whole = argc == 3 && strcmp(argv[1], "--whole") == 0;
  if (argc != 2 && !whole) {
    fprintf(stderr, "usage: %s [--whole] FILE\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    perror(path);
    return 1;
  }
  const yajl_callbacks callbacks{on_plain, on_boolean, on_integer, on_double,  nullptr, on_text,
                                 on_plain, on_text,    on_plain,   on_plain,   on_plain};
  yajl_handle parser = yajl_alloc(&callbacks, nullptr, nullptr);
  int status = parser == nullptr ? 1 : 0;
  if (status == 0 && whole) {
    size_t length = 0;
    unsigned char* data = read_whole(file, &length);
    if (data == nullptr || yajl_parse(parser, data, length) != yajl_status_ok) status = 1;
    free(data);
  } else {
    unsigned char chunk[1024];
    size_t length;
    while (status == 0 && (length = fread(chunk, 1, sizeof chunk, file)) > 0) {
      if (yajl_parse(parser, chunk, length) != yajl_status_ok) status = 1;
    }
  }
  if (status == 0 && (ferror(file) || yajl_complete_parse(parser) != yajl_status_ok)) status = 1;
  if (status != 0) fprintf(stderr, "%s: not a whole JSON document\n", path);
  if (parser != nullptr) yajl_free(parser);
  fclose(file);
  return status;
}
