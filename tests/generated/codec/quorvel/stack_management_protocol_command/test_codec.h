// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "quorvel/stack_management_protocol_command/imp___managed.h"
#include "codec/quorvel/stack_management_protocol_command/imp___parse_bin.h"

namespace Quorvel::Nstack_management_protocol_command {

// Decodes one whole message (bytes are lent for the call) into a fresh owner and finalizes
// it: read it through as_readable(). Throws the Error of load_bin__stack_management_protocol_command
// for bytes that are not exactly one valid message.
std::unique_ptr<ManagedCstack_management_protocol_command> decode_stack_management_protocol_command(const void* bytes, size_t size);
std::unique_ptr<ManagedCstack_management_protocol_command> decode_stack_management_protocol_command(std::string_view bytes);

}  // namespace Quorvel::Nstack_management_protocol_command
