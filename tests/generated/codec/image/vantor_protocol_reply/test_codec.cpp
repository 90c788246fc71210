// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "codec/image/vantor_protocol_reply/test_codec.h"

#include "toolbox/outstream_imp.h"

namespace Image::Nvantor_protocol_reply {

std::string encode_vantor_protocol_reply(ManagedCvantor_protocol_reply& owner) {
  owner.finalize();
  OutstreamMemImpl memory(0);
  serialize_bin__vantor_protocol_reply(owner.as_readable(), memory.stream());
  memory.finalize(false);
  return std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length());
}

std::string encode_vantor_protocol_reply(const std::function<void(Write::Cvantor_protocol_reply root)>& fill) {
  ManagedCvantor_protocol_reply owner;
  fill(owner.as_writeable());
  return encode_vantor_protocol_reply(owner);
}

}  // namespace Image::Nvantor_protocol_reply
