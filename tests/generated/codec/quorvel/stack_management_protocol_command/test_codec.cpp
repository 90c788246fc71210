// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "codec/quorvel/stack_management_protocol_command/test_codec.h"

#include "toolbox/instream_imp.h"

namespace Quorvel::Nstack_management_protocol_command {

std::unique_ptr<ManagedCstack_management_protocol_command> decode_stack_management_protocol_command(const void* bytes, size_t size) {
  auto owner = std::make_unique<ManagedCstack_management_protocol_command>();
  InstreamMemImpl memory(bytes, size);
  load_bin__stack_management_protocol_command(owner->as_writeable(), memory.stream());
  owner->finalize();
  return owner;
}

std::unique_ptr<ManagedCstack_management_protocol_command> decode_stack_management_protocol_command(std::string_view bytes) {
  return decode_stack_management_protocol_command(bytes.data(), bytes.size());
}

}  // namespace Quorvel::Nstack_management_protocol_command
