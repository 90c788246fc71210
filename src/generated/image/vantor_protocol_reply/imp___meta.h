// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include "image/vantor_protocol_reply/imp___internal.h"

namespace Image::Nvantor_protocol_reply::Meta {

// The post-processing walk that the owner's finalize runs over a closed tree.
void resolve(Imp::Cvantor_protocol_reply* root);

}  // namespace Image::Nvantor_protocol_reply::Meta
