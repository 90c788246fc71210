// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include <memory>

#include "quorvel/stack_management_protocol_command/imp___Iread.h"
#include "quorvel/stack_management_protocol_command/imp___Iwrite.h"

namespace Quorvel::Nstack_management_protocol_command {

// Owns one message tree from its construction to its destruction.
class ManagedCstack_management_protocol_command {
 public:
  ManagedCstack_management_protocol_command();
  // Frees the whole tree, also a half-built one.
  // REQUIRES: every write handle on the tree has been released.
  ~ManagedCstack_management_protocol_command();
  ManagedCstack_management_protocol_command(const ManagedCstack_management_protocol_command&) = delete;
  ManagedCstack_management_protocol_command& operator=(const ManagedCstack_management_protocol_command&) = delete;

  // A new counted write handle on the root.
  Write::Cstack_management_protocol_command as_writeable();
  // Closes the tree. A write handle still open anywhere in it (or a count below 0) is
  // printed and throws Imp::DebugPropertyValidationException; the tree then stays open.
  void finalize();
  // REQUIRES: finalize() has succeeded (checked in every build).
  Read::Cstack_management_protocol_command as_readable() const;

  std::unique_ptr<Imp::Cstack_management_protocol_command> root;
  bool meta_data_processed;
};

}  // namespace Quorvel::Nstack_management_protocol_command
