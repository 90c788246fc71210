// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___managed.h"

#include "image/vantor_protocol_reply/imp___meta.h"
#include "toolbox/check.h"

namespace Image::Nvantor_protocol_reply {

ManagedCvantor_protocol_reply::ManagedCvantor_protocol_reply() : root(std::make_unique<Imp::Cvantor_protocol_reply>()), meta_data_processed(false) {}

ManagedCvantor_protocol_reply::~ManagedCvantor_protocol_reply() = default;

Write::Cvantor_protocol_reply ManagedCvantor_protocol_reply::as_writeable() { return Write::Cvantor_protocol_reply(root.get()); }

void ManagedCvantor_protocol_reply::finalize() {
  root->iswriteclosed();
  Meta::resolve(root.get());
  meta_data_processed = true;
}

Read::Cvantor_protocol_reply ManagedCvantor_protocol_reply::as_readable() const {
  TOOLBOX_CHECK(this->meta_data_processed);
  return Read::Cvantor_protocol_reply(root.get());
}

}  // namespace Image::Nvantor_protocol_reply
