// The interactive shell of an upgraded connection: one prompt, one line, one command per turn.
#pragma once

#include "korrin/client.h"
#include "toolbox/socket.h"

namespace korrin {

// Room of the shell's line buffer, terminator included: a line holds at most 4095 characters.
constexpr uint32_t kShellLineRoom = 4096;

// One turn of the shell, the level-2 callback of rename, select and upload. Prompts with
// cache->name, reads one line of standard input and carries out its command: a local one, or a
// server command sent on socket. In batch mode, at the end of input and after "exit" it clears
// cache->running and cache->prompt; while listening (gv_interactive is 0) it returns at once.
// Sets gv_shell_started before its prompt.
// Errors (a refused readlog count, an unwritable download) are thrown as Error to the
// connection. REQUIRES: socket and cache are the connection's own, cache->options is set.
void client__cli(socket_t* socket, cache_t* cache);

}  // namespace korrin
