// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include "quorvel/stack_management_protocol_command/imp___Iread.h"
#include "toolbox/outstream_imp.h"

namespace Quorvel::Nstack_management_protocol_command {

// Writes the message: the fingerprint of package quorvel, then the root's members in name
// order. Raises nothing of its own; what the stream raises passes through. Neither flushes
// nor terminates the stream.
// REQUIRES: root is as_readable() of a finalized owner; both stay valid for the call.
void serialize_bin__stack_management_protocol_command(Read::Cstack_management_protocol_command root, Outstream stream);

}  // namespace Quorvel::Nstack_management_protocol_command
