// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include <memory>

#include "image/vantor_protocol_request/imp___Iread.h"
#include "image/vantor_protocol_request/imp___Iwrite.h"

namespace Image::Nvantor_protocol_request {

// Owns one message tree from its construction to its destruction.
class ManagedCvantor_protocol_request {
 public:
  ManagedCvantor_protocol_request();
  // Frees the whole tree, also a half-built one.
  // REQUIRES: every write handle on the tree has been released.
  ~ManagedCvantor_protocol_request();
  ManagedCvantor_protocol_request(const ManagedCvantor_protocol_request&) = delete;
  ManagedCvantor_protocol_request& operator=(const ManagedCvantor_protocol_request&) = delete;

  // A new counted write handle on the root.
  Write::Cvantor_protocol_request as_writeable();
  // Closes the tree. A write handle still open anywhere in it (or a count below 0) is
  // printed and throws Imp::DebugPropertyValidationException; the tree then stays open.
  void finalize();
  // REQUIRES: finalize() has succeeded (checked in every build).
  Read::Cvantor_protocol_request as_readable() const;

  std::unique_ptr<Imp::Cvantor_protocol_request> root;
  bool meta_data_processed;
};

}  // namespace Image::Nvantor_protocol_request
