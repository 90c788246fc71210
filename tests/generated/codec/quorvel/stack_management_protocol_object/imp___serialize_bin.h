// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include "quorvel/stack_management_protocol_object/imp___Iread.h"
#include "toolbox/outstream_imp.h"

namespace Quorvel::Nstack_management_protocol_object {

// Writes the message: the fingerprint of package quorvel, then the root's members in name
// order. Raises nothing of its own; what the stream raises passes through. Neither flushes
// nor terminates the stream.
// REQUIRES: root is as_readable() of a finalized owner; both stay valid for the call.
void serialize_bin__stack_management_protocol_object(Read::Cstack_management_protocol_object root, Outstream stream);

}  // namespace Quorvel::Nstack_management_protocol_object
