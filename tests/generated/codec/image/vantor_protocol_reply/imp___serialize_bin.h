// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include "image/vantor_protocol_reply/imp___Iread.h"
#include "toolbox/outstream_imp.h"

namespace Image::Nvantor_protocol_reply {

// Writes the message: the fingerprint of package image, then the root's members in name
// order. Raises nothing of its own; what the stream raises passes through. Neither flushes
// nor terminates the stream.
// REQUIRES: root is as_readable() of a finalized owner; both stay valid for the call.
void serialize_bin__vantor_protocol_reply(Read::Cvantor_protocol_reply root, Outstream stream);

}  // namespace Image::Nvantor_protocol_reply
