/* The image archive: a version-information record at offset 0, the archived files' bytes, the
 * index record, and a 16-byte trailer whose first 8 bytes hold the index offset (unsigned,
 * big-endian). Nothing else in the archive states where anything is. */
#pragma once

#include "records/generated/image___archive_index.h"
#include "records/generated/image___version_info.h"
#include "runtime/dympage.h"
#include "toolbox/stream_t.h"

constexpr int64_t archive_trailer_size = 16;

/* Reads one index record from the stream's position. Entries may come in any order. 0, or -1
 * with root->error set. REQUIRES: root is empty and was allocated in arena. */
int image___archive_index___parse_bin_tail_f(dympage_t* arena, image___archive_index___root_t* root,
                                             istream_t* in);
/* As parse_bin_tail_f, and then the stream must be at its end ("trailing bytes"). */
int image___archive_index___parse_bin_f(dympage_t* arena, image___archive_index___root_t* root,
                                        istream_t* in);

/* Opening an archive, first step: reads the header at offset 0 into root. Whatever follows the
 * header is not examined. 0, or -1 with root->error set.
 * REQUIRES: archive can seek; root is empty and was allocated in arena. */
int archive_read_header(dympage_t* arena, image___version_info___root_t* root, istream_t* archive);
/* Second step: finds the index through the trailer and reads it into root. 0, or -1 with
 * root->error set ("insufficient bytes to read int64" when there is no trailer).
 * REQUIRES: archive can seek; root is empty and was allocated in arena. */
int archive_read_index(dympage_t* arena, image___archive_index___root_t* root, istream_t* archive);
