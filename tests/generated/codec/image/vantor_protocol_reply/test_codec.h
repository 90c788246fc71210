// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "image/vantor_protocol_reply/imp___managed.h"
#include "codec/image/vantor_protocol_reply/imp___serialize_bin.h"

namespace Image::Nvantor_protocol_reply {

// The encoded message in owner. Finalizes owner first (finalizing twice changes nothing).
// REQUIRES: no write handle on owner's tree is alive.
std::string encode_vantor_protocol_reply(ManagedCvantor_protocol_reply& owner);

// Fills a fresh owner through fill and returns its encoded message. The handle fill gets is
// the only one on the root; its release after fill checks that the root is complete.
std::string encode_vantor_protocol_reply(const std::function<void(Write::Cvantor_protocol_reply root)>& fill);

}  // namespace Image::Nvantor_protocol_reply
