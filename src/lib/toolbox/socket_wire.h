/* Wire facts that the blocking socket API (socket.h) and the asynchronous socket layer
 * (socketio.h) share, each named once here. Plain C, so that socket.h stays a C header. */
#pragma once

/* Bytes of the big-endian unsigned length in front of a frame on a stream socket and in front
 * of every chunk of the chunked encoding. A chunk of length 0 (this many 0 bytes) ends a chunked
 * stream. */
#define SOCKET_FRAME_HEADER_LENGTH 4u

/* Largest payload of one framed message: a frame announces 1 to this many bytes. Also the
 * largest datagram that either layer sends or receives. */
#define SOCKET_MSG_MAX_LENGTH 65535u

/* Local (AF_UNIX) paths of this many bytes or more are refused, whatever the system allows, so
 * that local addresses are the same on every platform. */
#define SOCKET_UNIX_PATH_LIMIT 104u
