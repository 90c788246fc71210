// The replace action: stop the old stack, upload the new image under a temporary name, archive
// the old stack under a time-stamped name, rename the new one into place and start it, one
// connection per step.
#pragma once

#include <ctime>

#include "korrin/client.h"
#include "korrin/options.h"
#include "toolbox/socket.h"

namespace korrin {

// Room of each name of the flow, terminator included: longer names are cut to 1023 bytes.
constexpr size_t kReplaceNameRoom = 1024;
// The longest stack name whose step names stay distinct once cut: "<stack>::d" and "<stack>::a"
// still differ.
constexpr size_t kReplaceNameMax = kReplaceNameRoom - 4;

struct replace_names_t {
  char current[kReplaceNameRoom];    // the stack name itself
  char deploying[kReplaceNameRoom];  // "<stack>::deploying"
  char archived[kReplaceNameRoom];   // "<stack>::archived-YYYY-MM-DD-hh-mm-ss", UTC
};

// Forms the three names from stack_name and the UTC time now. False when the stack name would
// be cut or cutting would make two of the names equal: the steps would then act on stacks other
// than the one named. REQUIRES: stack_name and names are not null.
bool make_replace_names(const char* stack_name, time_t now, replace_names_t* names);

// Runs the flow against address with the image file at image_path, printing one line per step
// on standard output. Sets gv_status to 1 when the deployment or a later step failed, or when
// the name is refused (one line on standard error, before any connection). Returns when the
// flow is done; failures that end the process end it inside the connections.
// REQUIRES: the arguments are not null and outlive the call.
void replace_stack(const options_t* options, const socket_address_t* address, const char* stack_name,
                   const char* image_path);

}  // namespace korrin
