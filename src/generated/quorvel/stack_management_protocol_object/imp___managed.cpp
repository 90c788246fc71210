// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___managed.h"

#include "quorvel/stack_management_protocol_object/imp___meta.h"
#include "toolbox/check.h"

namespace Quorvel::Nstack_management_protocol_object {

ManagedCstack_management_protocol_object::ManagedCstack_management_protocol_object() : root(std::make_unique<Imp::Cstack_management_protocol_object>()), meta_data_processed(false) {}

ManagedCstack_management_protocol_object::~ManagedCstack_management_protocol_object() = default;

Write::Cstack_management_protocol_object ManagedCstack_management_protocol_object::as_writeable() { return Write::Cstack_management_protocol_object(root.get()); }

void ManagedCstack_management_protocol_object::finalize() {
  root->iswriteclosed();
  Meta::resolve(root.get());
  meta_data_processed = true;
}

Read::Cstack_management_protocol_object ManagedCstack_management_protocol_object::as_readable() const {
  TOOLBOX_CHECK(this->meta_data_processed);
  return Read::Cstack_management_protocol_object(root.get());
}

}  // namespace Quorvel::Nstack_management_protocol_object
