// How korrin shows what an upgraded connection reports: one line per event on standard output
// (C library print, not flushed), each under one of the run's options, and the two fields of
// the connection's cache that the loop and the shell depend on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korrin/client.h"

namespace korrin {

// Applies one information object: prints its line when its option is set, keeps cache->name
// (rename) and cache->stack_state (stack status) up to date whatever the options. A stack
// status of shutdown throws Error kind 10 "stack shutdown" after its line when
// cache->shutdown_is_error is set.
// REQUIRES: cache->options is set.
void display_info(object_msg::Read::Cinfo info, cache_t* cache);

// Prints the announcement of an object when show_object_notices is set. Its bytes are the
// caller's.
void display_object_notice(object_msg::Read::Cobject object, const cache_t* cache);

// Text shown in place of a log record's time that the calendar cannot express.
inline constexpr char kUnknownTime[] = "<time out of range>";

// Writes the local-time rendering ("%c") of a time in Julian seconds into out (room bytes,
// terminator included), or kUnknownTime when the time lies outside what the system's calendar
// functions convert. REQUIRES: room >= sizeof(kUnknownTime).
void format_julian_time(int64_t julian_seconds, char* out, size_t room);

}  // namespace korrin
