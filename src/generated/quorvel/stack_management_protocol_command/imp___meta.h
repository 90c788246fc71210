// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include "quorvel/stack_management_protocol_command/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_command::Meta {

// The post-processing walk that the owner's finalize runs over a closed tree.
void resolve(Imp::Cstack_management_protocol_command* root);

}  // namespace Quorvel::Nstack_management_protocol_command::Meta
