// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "codec/quorvel/stack_management_protocol_object/test_codec.h"

#include "toolbox/outstream_imp.h"

namespace Quorvel::Nstack_management_protocol_object {

std::string encode_stack_management_protocol_object(ManagedCstack_management_protocol_object& owner) {
  owner.finalize();
  OutstreamMemImpl memory(0);
  serialize_bin__stack_management_protocol_object(owner.as_readable(), memory.stream());
  memory.finalize(false);
  return std::string(memory.buffer.get_unmanaged_array(), memory.buffer.length());
}

std::string encode_stack_management_protocol_object(const std::function<void(Write::Cstack_management_protocol_object root)>& fill) {
  ManagedCstack_management_protocol_object owner;
  fill(owner.as_writeable());
  return encode_stack_management_protocol_object(owner);
}

}  // namespace Quorvel::Nstack_management_protocol_object
