/*
 * Turns outside text into its escaped shown form and holds the single failure exit, which prints
 * through runtime_err and ends the process.
 */
#include "runtime/failure.h"

#include <stdint.h>
#include <stdlib.h>

#include "runtime/runtime.h"

bucket_t* runtime_append_shown(bucket_t* out, const char* text, shown_style_t style) {
  if (out == nullptr || text == nullptr) return out;
  for (const char* at = text; *at != '\0';) {
    // shown_char gives the bytes to emit and how many source bytes they consume; the loop advances
    // by that count until the NUL.
    const shown_char_t shown = shown_char(at, style);
    for (uint32_t i = 0; i < shown.size; i++) bucket_push(out, shown.bytes[i]);
    at += shown.taken;
  }
  return out;
}

void runtime_exit_failure(const char* format, const char* error) {
  bucket_t shown;
  bucket_nil(&shown);
  // An empty bucket still gets storage in bucket_cstring, so a null error prints as empty; shown
  // is never released because exit follows.
  runtime_err(format, bucket_cstring(runtime_append_shown(&shown, error, SHOWN_ESCAPED)));
  exit(1);
}
