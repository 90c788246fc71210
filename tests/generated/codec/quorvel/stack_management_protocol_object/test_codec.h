// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "quorvel/stack_management_protocol_object/imp___managed.h"
#include "codec/quorvel/stack_management_protocol_object/imp___serialize_bin.h"

namespace Quorvel::Nstack_management_protocol_object {

// The encoded message in owner. Finalizes owner first (finalizing twice changes nothing).
// REQUIRES: no write handle on owner's tree is alive.
std::string encode_stack_management_protocol_object(ManagedCstack_management_protocol_object& owner);

// Fills a fresh owner through fill and returns its encoded message. The handle fill gets is
// the only one on the root; its release after fill checks that the root is complete.
std::string encode_stack_management_protocol_object(const std::function<void(Write::Cstack_management_protocol_object root)>& fill);

}  // namespace Quorvel::Nstack_management_protocol_object
