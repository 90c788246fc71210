// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include "image/vantor_protocol_request/imp___Iread.h"
#include "toolbox/outstream_imp.h"

namespace Image::Nvantor_protocol_request {

// Writes the message: the fingerprint of package image, then the root's members in name
// order. Raises nothing of its own; what the stream raises passes through. Neither flushes
// nor terminates the stream.
// REQUIRES: root is as_readable() of a finalized owner; both stay valid for the call.
void serialize_bin__vantor_protocol_request(Read::Cvantor_protocol_request root, Outstream stream);

}  // namespace Image::Nvantor_protocol_request
