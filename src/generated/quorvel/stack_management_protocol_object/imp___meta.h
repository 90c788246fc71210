// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include "quorvel/stack_management_protocol_object/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_object::Meta {

// The post-processing walk that the owner's finalize runs over a closed tree.
void resolve(Imp::Cstack_management_protocol_object* root);

}  // namespace Quorvel::Nstack_management_protocol_object::Meta
