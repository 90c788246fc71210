// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___managed.h"

#include "image/vantor_protocol_request/imp___meta.h"
#include "toolbox/check.h"

namespace Image::Nvantor_protocol_request {

ManagedCvantor_protocol_request::ManagedCvantor_protocol_request() : root(std::make_unique<Imp::Cvantor_protocol_request>()), meta_data_processed(false) {}

ManagedCvantor_protocol_request::~ManagedCvantor_protocol_request() = default;

Write::Cvantor_protocol_request ManagedCvantor_protocol_request::as_writeable() { return Write::Cvantor_protocol_request(root.get()); }

void ManagedCvantor_protocol_request::finalize() {
  root->iswriteclosed();
  Meta::resolve(root.get());
  meta_data_processed = true;
}

Read::Cvantor_protocol_request ManagedCvantor_protocol_request::as_readable() const {
  TOOLBOX_CHECK(this->meta_data_processed);
  return Read::Cvantor_protocol_request(root.get());
}

}  // namespace Image::Nvantor_protocol_request
