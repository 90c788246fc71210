// Baseline for the tamsel benchmark: parses a JSON file with yajl and nothing else. The callbacks
// take every value and keep none, so yajl still decodes each string as a reader needs it; the
// file is read in the 1024-byte chunks of tamsel's lexer.
//
//   bench_yajl_parse FILE
#include <stdio.h>

#include <yajl/yajl_parse.h>

namespace {

int on_plain(void*) { return 1; }
int on_boolean(void*, int) { return 1; }
int on_integer(void*, long long) { return 1; }
int on_double(void*, double) { return 1; }
int on_text(void*, const unsigned char*, size_t) { return 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == nullptr) {
    perror(argv[1]);
    return 1;
  }
  const yajl_callbacks callbacks{on_plain, on_boolean, on_integer, on_double,  nullptr, on_text,
                                 on_plain, on_text,    on_plain,   on_plain,   on_plain};
  yajl_handle parser = yajl_alloc(&callbacks, nullptr, nullptr);
  int status = parser == nullptr ? 1 : 0;
  unsigned char chunk[1024];
  size_t length;
  while (status == 0 && (length = fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (yajl_parse(parser, chunk, length) != yajl_status_ok) status = 1;
  }
  if (status == 0 && (ferror(file) || yajl_complete_parse(parser) != yajl_status_ok)) status = 1;
  if (status != 0) fprintf(stderr, "%s: not a whole JSON document\n", argv[1]);
  if (parser != nullptr) yajl_free(parser);
  fclose(file);
  return status;
}
