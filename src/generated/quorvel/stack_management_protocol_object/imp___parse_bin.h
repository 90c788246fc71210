// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include "quorvel/stack_management_protocol_object/imp___Iwrite.h"
#include "toolbox/instream_imp.h"

namespace Quorvel::Nstack_management_protocol_object {

// Reads one whole message from stream into the empty root behind root. Pass as_writeable()
// of a fresh owner as a temporary, so that this is the only handle: the root's completeness
// check then runs when the caller's expression ends, every other node's inside this call.
// Throws Error: kind 7 for a cut field, a foreign fingerprint or an unknown state tag, kind 1
// for a key sent twice, kind 5 for a number its setter refuses, kind 10 for bytes after the
// root. After a failure the tree holds what was built so far: destroy the owner unfinalized.
void load_bin__stack_management_protocol_object(Write::Cstack_management_protocol_object root, Instream stream);

}  // namespace Quorvel::Nstack_management_protocol_object
