// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include <memory>

#include "quorvel/stack_management_protocol_object/imp___Iread.h"
#include "quorvel/stack_management_protocol_object/imp___Iwrite.h"

namespace Quorvel::Nstack_management_protocol_object {

// Owns one message tree from its construction to its destruction.
class ManagedCstack_management_protocol_object {
 public:
  ManagedCstack_management_protocol_object();
  // Frees the whole tree, also a half-built one.
  // REQUIRES: every write handle on the tree has been released.
  ~ManagedCstack_management_protocol_object();
  ManagedCstack_management_protocol_object(const ManagedCstack_management_protocol_object&) = delete;
  ManagedCstack_management_protocol_object& operator=(const ManagedCstack_management_protocol_object&) = delete;

  // A new counted write handle on the root.
  Write::Cstack_management_protocol_object as_writeable();
  // Closes the tree. A write handle still open anywhere in it (or a count below 0) is
  // printed and throws Imp::DebugPropertyValidationException; the tree then stays open.
  void finalize();
  // REQUIRES: finalize() has succeeded (checked in every build).
  Read::Cstack_management_protocol_object as_readable() const;

  std::unique_ptr<Imp::Cstack_management_protocol_object> root;
  bool meta_data_processed;
};

}  // namespace Quorvel::Nstack_management_protocol_object
