// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "codec/image/vantor_protocol_request/test_codec.h"

#include "toolbox/instream_imp.h"

namespace Image::Nvantor_protocol_request {

std::unique_ptr<ManagedCvantor_protocol_request> decode_vantor_protocol_request(const void* bytes, size_t size) {
  auto owner = std::make_unique<ManagedCvantor_protocol_request>();
  InstreamMemImpl memory(bytes, size);
  load_bin__vantor_protocol_request(owner->as_writeable(), memory.stream());
  owner->finalize();
  return owner;
}

std::unique_ptr<ManagedCvantor_protocol_request> decode_vantor_protocol_request(std::string_view bytes) {
  return decode_vantor_protocol_request(bytes.data(), bytes.size());
}

}  // namespace Image::Nvantor_protocol_request
