// The shell's download: the files that the server sends back after "instance_download", each
// written below the working directory.
#pragma once

#include "korrin/client.h"
#include "toolbox/socket.h"

namespace korrin {

// Sends "instance_download" for system and handles messages until end_of_objects. Each object
// is written to its name taken below the working directory, missing directories created; an
// existing file is overwritten only after the user answers y or Y on standard input. A name
// that is empty, absolute, holds a ".." component, leads through a symbolic link or a
// non-directory, or ends at anything but a regular file is refused; so is an object whose
// directory or file the file system does not let korrin create, open or write whole. Each
// refused object gets one line on standard error, "Object '<name>' not written: <reason>" (the
// system's text for a refusal of the file system), sets gv_status to 1 (a declined overwrite
// does not), and the session goes on with the next message. The bytes of refused and kept
// objects are drained, so the stream stays in step; a file whose writing failed keeps what had
// reached it. From an object's notice until its file is closed whole, SIGINT names the object as
// not written and ends the program with status 1 (ObjectWriteGuard). While the overwrite
// question waits and while a declined or refused object is drained, SIGINT takes its ordinary
// path.
//
// Errors of the received messages pass through (the connection then ends); every error that
// leaves an object has set gv_status to 1 first.
// REQUIRES: system is not null; socket and cache are the upgraded connection's own.
void download_instance(socket_t* socket, cache_t* cache, const char* system);

}  // namespace korrin
