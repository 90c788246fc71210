// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include <memory>

#include "image/vantor_protocol_reply/imp___Iread.h"
#include "image/vantor_protocol_reply/imp___Iwrite.h"

namespace Image::Nvantor_protocol_reply {

// Owns one message tree from its construction to its destruction.
class ManagedCvantor_protocol_reply {
 public:
  ManagedCvantor_protocol_reply();
  // Frees the whole tree, also a half-built one.
  // REQUIRES: every write handle on the tree has been released.
  ~ManagedCvantor_protocol_reply();
  ManagedCvantor_protocol_reply(const ManagedCvantor_protocol_reply&) = delete;
  ManagedCvantor_protocol_reply& operator=(const ManagedCvantor_protocol_reply&) = delete;

  // A new counted write handle on the root.
  Write::Cvantor_protocol_reply as_writeable();
  // Closes the tree. A write handle still open anywhere in it (or a count below 0) is
  // printed and throws Imp::DebugPropertyValidationException; the tree then stays open.
  void finalize();
  // REQUIRES: finalize() has succeeded (checked in every build).
  Read::Cvantor_protocol_reply as_readable() const;

  std::unique_ptr<Imp::Cvantor_protocol_reply> root;
  bool meta_data_processed;
};

}  // namespace Image::Nvantor_protocol_reply
