// Type tags of the toolbox's byte streams, shared by the input and the output side.
#pragma once

#include <cstdint>

// Every stream operation dispatches on the tag of the stream's common part.
enum StreamTag : uint32_t {
  stream_tag_memory = 0,
  stream_tag_file = 1,  // also a file opened by path
  stream_tag_sock = 2,  // one message of the asynchronous socket layer
};
