// The process-wide runtime object: logging, idle callbacks, sleep and process id, and the only
// door to the asynchronous socket layer (toolbox/socketio.h).
#pragma once

#include <cstdint>

class RuntimeCoreImpl;

class RuntimeCore {
 public:
  // ANSI Select Graphic Rendition codes used by the colour variants.
  enum SGR : uint32_t {
    red = 31,
    green = 32,
    yellow = 33,
    cyan = 36,
  };

  RuntimeCore();
  // No destructor: the implementation lives until the process ends, so logging stays usable
  // from any other global's destructor.

  // One printf-style message on standard output (log) or standard error (error), preceded by
  // "[prefix] " while a prefix is set up, flushed at once. Nothing is appended: the caller's
  // format carries its own line feed. Written through stdio's stdout and stderr as they are when
  // called, so a message waits for a slow reader only when the program has put that stream on one
  // that waits (open_waiting_stream, toolbox/write_waiting.h); stdio's own streams drop it at
  // EAGAIN. Failures are not reported.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The caller's text wrapped in ESC[<colour>m ... ESC[0m; the prefix stays uncoloured.
  void log(SGR colour, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void error(SGR colour, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The prefix is printed as it is, '%' included.
  void setup_prefix(const char* prefix);
  void reset_prefix();

  // Runs every registered idle callback in id order, then, while the socket layer is started,
  // one pass of its loop waiting up to milliseconds. Without the layer it returns at once.
  // Exceptions of the layer's callbacks pass through.
  // REQUIRES: not called from inside a pass of the layer (from one of its callbacks).
  void poll(uint32_t milliseconds);

  // Starts the socket layer (its debug switch, SIGPIPE ignored) unless it is started already.
  void startsocket();
  // While the layer is started, runs its passes until every connection with queued bytes has
  // sent them or was closed; otherwise does nothing.
  // REQUIRES: not called from inside a pass of the layer.
  void flush();
  // Stops driving the layer: poll and flush leave it alone until the next startsocket. Its
  // objects and descriptors stay as they are, but connections it has closed are finished first:
  // up to 2 seconds after the pass that closed the last of them, plus the final reads of those
  // whose peers are still sending then (see SocketASync::msg_shutdown).
  void shutdown();
  // REQUIRES: milliseconds * 1000 fits in 32 bits.
  void sleep(uint64_t milliseconds);

  // Returns the id of the slot now holding the callback; freed slots are reused lowest first.
  uint32_t register_event(void (*callback)(void*), void* data);
  // Frees the slot; ids at or beyond the number of slots are ignored.
  void deregister_event(uint32_t id);

  int32_t pid();

  RuntimeCoreImpl* impl;
};

// Constructed before every other static object of the program and never destroyed. Its
// construction, before anything else opens a descriptor, opens /dev/null on each of the standard
// descriptors 0 to 2 that is closed, against its use (0 write-only, 1 and 2 read-only), so that
// every use of it fails with EBADF and no file or socket takes its number (when /dev/null cannot
// be opened the process ends with status 1); and it ignores SIGXFSZ, so that a write past the
// file-size limit fails with EFBIG instead of ending the process.
extern RuntimeCore Runtime;
