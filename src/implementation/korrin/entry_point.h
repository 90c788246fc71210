// The top of korrin: the SIGINT handler and the entry point that runs the chosen action.
#pragma once

#include "cli/quorvel___korrin___parser.h"
#include "korrin/client.h"
#include "korrin/options.h"

namespace korrin {

// Installs the SIGINT handler with restart semantics, unless SIGINT was inherited as ignored,
// which it then stays: blocking reads of the terminal and the socket resume after it, the
// connection loop's timed wait ends early. While an ObjectWriteGuard is raised the handler
// reports its object as not written and ends the process with status 1.
// Otherwise, while gv_interactive is set, it ends the process: with gv_status once the shell has
// started (a failure earlier in the session is not lost), with 0 before it and in flows without
// a shell; while gv_interactive is clear it sets it. Whichever way it ends the process, a failed
// write on standard output before (standard_output.h) adds its line and makes the status 1.
void install_sigint_handler();

// The level-2 callback of rename, select and upload.
extern const level2_f shell_callback;

// Runs the action of the parsed command line and exits the process with gv_status (or earlier,
// with status 1, when the address is not a numeric TCP/IP address or the connection cannot be
// opened). REQUIRES: arguments was filled by quorvel___korrin___do_parse.
[[noreturn]] void entry_point(const quorvel___korrin___root_t* arguments);

}  // namespace korrin
