// copy: copies an archived file's bytes to a descriptor, in the kernel where it can.
#pragma once

#include <stdint.h>

// Copies the size bytes at offset in the image descriptor to out, at out's own position. A file
// that starts on a page of the image goes by copy_file_range, the others by splice through a pipe
// kept from one copy to the next. The process's one copy buffer carries what the kernel will not
// copy (standard output a terminal, a file opened for appending), a file when no descriptor is
// left for the pipe and, by choice, a file or the rest of one under a page. A kernel way refused
// once is given up for the rest of the run. The image is read at offsets: its stream position is
// neither used nor moved. A non-blocking out that is full is waited for (write_waiting.h).
// Returns 0, or -1 when fewer than size bytes could be read (the image ends first, or offset +
// size lies past any offset) or written; out may then hold part of them. Either way the pipe
// holds none of the file's bytes afterwards: a failed splice closes it.
// The buffer and the pipe are the process's: one copy at a time.
// REQUIRES: image is open for reading and out for writing.
int copy_file(int image, uint64_t offset, uint64_t size, int out);

// Closes the pipe that copy_file keeps between copies, for a caller out of descriptors; the next
// copy that wants one makes it again. Returns whether one was held.
// REQUIRES: no copy_file is under way.
bool copy_release_pipe();
