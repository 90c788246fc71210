// Generated, do not edit: run src/generated/generator/generate.py.
//
// Test-only codec: the encoders of objects and replies and the decoders of requests and
// commands that korrin does not have, with helpers from owners to bytes and back. Each
// lives in its message's namespace:
//   decode_stack_management_protocol_command(bytes) -> finalized owner
//   encode_stack_management_protocol_object(owner or fill function) -> std::string
//   encode_vantor_protocol_reply(owner or fill function) -> std::string
//   decode_vantor_protocol_request(bytes) -> finalized owner
// Decoding throws Error for anything but exactly one valid message; the texts are those of
// korrin's own decoders. Not for korrin: link msg_test_codec from tests only.
#pragma once

#include "codec/quorvel/stack_management_protocol_command/test_codec.h"
#include "codec/quorvel/stack_management_protocol_object/test_codec.h"
#include "codec/image/vantor_protocol_reply/test_codec.h"
#include "codec/image/vantor_protocol_request/test_codec.h"
