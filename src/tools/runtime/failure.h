// The tools' failure exit, and the shown form in which it and the listing quote text from outside.
// It stands above the string builder: logging (runtime.h), then memory, then buckets, then this,
// each calling only those before it.
#pragma once

#include "runtime/bucket.h"
#include "toolbox/shown_text.h"

// The tools' one way out of a failure: every failure of extractor and tamsel ends here. Prints
// format with error (a document's error text, or a path or name the message is about; null
// prints as empty) through runtime_err, so with the "[pid] " prefix, then exits with status 1.
// error is shown with its control characters escaped (runtime_append_shown), since a path or
// name may come from an archive, a record or the command line. After a failed document read or
// write it stands in for a jump through the document's jump buffer, which would cross C++ frames.
// REQUIRES: format holds exactly one %s.
[[noreturn]] void runtime_exit_failure(const char* format, const char* error);

// Appends text to out in a form that cannot act on a terminal: a name or text from outside (an
// archive, a record, a JSON document, the command line) quoted in a message then stays on its
// one line and cannot clear the screen, move the cursor or forge a line of its own. Each control
// character is shown as style says (toolbox/shown_text.h), everything else as it is. A null text
// appends nothing. Returns out.
bucket_t* runtime_append_shown(bucket_t* out, const char* text, shown_style_t style);
