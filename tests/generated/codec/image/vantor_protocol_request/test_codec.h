// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "image/vantor_protocol_request/imp___managed.h"
#include "codec/image/vantor_protocol_request/imp___parse_bin.h"

namespace Image::Nvantor_protocol_request {

// Decodes one whole message (bytes are lent for the call) into a fresh owner and finalizes
// it: read it through as_readable(). Throws the Error of load_bin__vantor_protocol_request
// for bytes that are not exactly one valid message.
std::unique_ptr<ManagedCvantor_protocol_request> decode_vantor_protocol_request(const void* bytes, size_t size);
std::unique_ptr<ManagedCvantor_protocol_request> decode_vantor_protocol_request(std::string_view bytes);

}  // namespace Image::Nvantor_protocol_request
