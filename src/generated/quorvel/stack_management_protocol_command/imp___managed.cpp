// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___managed.h"

#include "quorvel/stack_management_protocol_command/imp___meta.h"
#include "toolbox/check.h"

namespace Quorvel::Nstack_management_protocol_command {

ManagedCstack_management_protocol_command::ManagedCstack_management_protocol_command() : root(std::make_unique<Imp::Cstack_management_protocol_command>()), meta_data_processed(false) {}

ManagedCstack_management_protocol_command::~ManagedCstack_management_protocol_command() = default;

Write::Cstack_management_protocol_command ManagedCstack_management_protocol_command::as_writeable() { return Write::Cstack_management_protocol_command(root.get()); }

void ManagedCstack_management_protocol_command::finalize() {
  root->iswriteclosed();
  Meta::resolve(root.get());
  meta_data_processed = true;
}

Read::Cstack_management_protocol_command ManagedCstack_management_protocol_command::as_readable() const {
  TOOLBOX_CHECK(this->meta_data_processed);
  return Read::Cstack_management_protocol_command(root.get());
}

}  // namespace Quorvel::Nstack_management_protocol_command
