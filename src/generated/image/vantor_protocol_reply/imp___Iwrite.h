// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include <cstdint>

#include "image/vantor_protocol_reply/imp___internal.h"

namespace Image::Nvantor_protocol_reply::Write {

// Write handles: one pointer to a node, owning nothing, counted in the node's write_handles.
// Releasing the last handle on a node checks that all its properties and groups are
// assigned; a failure prints its line and ends the process, unless an Error exists.

class Cvantor_protocol_reply;
class Cfailure;
class Csuccess;
class Cdata;
class Cstack_names;
class Cempty;
class Cupgrade;

class Cvantor_protocol_reply {
 public:
  explicit Cvantor_protocol_reply(Imp::Cvantor_protocol_reply* node);
  Cvantor_protocol_reply(const Cvantor_protocol_reply& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cvantor_protocol_reply& operator=(Cvantor_protocol_reply other);
  ~Cvantor_protocol_reply();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cfailure setto_failure__status();
  Csuccess setto_success__status();
  Cupgrade setto_upgrade__status();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cfailure to_failure__status();
  Csuccess to_success__status();
  Cupgrade to_upgrade__status();

  Imp::Cvantor_protocol_reply* imp;
};

class Cfailure {
 public:
  explicit Cfailure(Imp::Cfailure* node);
  Cfailure(const Cfailure& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cfailure& operator=(Cfailure other);
  ~Cfailure();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_reason(const char* value);

  Imp::Cfailure* imp;
};

class Csuccess {
 public:
  explicit Csuccess(Imp::Csuccess* node);
  Csuccess(const Csuccess& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Csuccess& operator=(Csuccess other);
  ~Csuccess();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cdata setto_data__type();
  Cempty setto_empty__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cdata to_data__type();
  Cempty to_empty__type();

  Imp::Csuccess* imp;
};

class Cdata {
 public:
  explicit Cdata(Imp::Cdata* node);
  Cdata(const Cdata& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cdata& operator=(Cdata other);
  ~Cdata();

  // A new entry under a copy of key (not null); a present key fails with Error kind 1.
  Cstack_names createEntryIn_stack_names(const char* key);
  // The entry of key, created when missing.
  Cstack_names createEntryIfNotExistsIn_stack_names(const char* key);

  Imp::Cdata* imp;
};

class Cstack_names {
 public:
  explicit Cstack_names(Imp::Cstack_names* node);
  Cstack_names(const Cstack_names& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstack_names& operator=(Cstack_names other);
  ~Cstack_names();

  Imp::Cstack_names* imp;
};

class Cempty {
 public:
  explicit Cempty(Imp::Cempty* node);
  Cempty(const Cempty& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cempty& operator=(Cempty other);
  ~Cempty();

  Imp::Cempty* imp;
};

class Cupgrade {
 public:
  explicit Cupgrade(Imp::Cupgrade* node);
  Cupgrade(const Cupgrade& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cupgrade& operator=(Cupgrade other);
  ~Cupgrade();

  Imp::Cupgrade* imp;
};

}  // namespace Image::Nvantor_protocol_reply::Write
