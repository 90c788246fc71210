/* Binary form of the version-information record: the image fingerprint, the platform version,
 * then the system types with their versions. Every archive begins with it, and extractor's
 * version operation writes it to a file of its own for tamsel. */
#pragma once

#include "records/generated/image___version_info.h"
#include "runtime/dympage.h"
#include "toolbox/stream_t.h"

/* Reads one record from the stream's position into root, leaving the stream just behind it.
 * Entries may come in any order. 0, or -1 with root->error set (entries read so far stay).
 * REQUIRES: root is empty and was allocated in arena; in is readable. */
int image___version_info___parse_bin_tail_f(dympage_t* arena, image___version_info___root_t* root,
                                            istream_t* in);
/* As parse_bin_tail_f, and then the stream must be at its end ("trailing bytes"). */
int image___version_info___parse_bin_f(dympage_t* arena, image___version_info___root_t* root,
                                       istream_t* in);
/* Writes the record with entries in ascending key order; neither flushes nor closes out.
 * 0, or -1 with root->error set at the first short write. */
int image___version_info___serialize_bin_f(image___version_info___root_t* root, ostream_t* out);
