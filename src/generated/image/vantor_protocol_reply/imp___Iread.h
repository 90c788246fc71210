// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include <cstdint>
#include <functional>

#include "image/vantor_protocol_reply/imp___internal.h"

namespace Image::Nvantor_protocol_reply::Read {

// Read views: one pointer to a node, copied freely, counting nothing. A view and every
// text it lends stay valid until the owner of the tree is destroyed.

class Cvantor_protocol_reply;
class Cfailure;
class Csuccess;
class Cdata;
class Cstack_names;
class Cempty;
class Cupgrade;

class Cvantor_protocol_reply {
 public:
  explicit Cvantor_protocol_reply(const Imp::Cvantor_protocol_reply* node);

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_status(const std::function<void(Cfailure)>& on_failure,
                       const std::function<void(Csuccess)>& on_success,
                       const std::function<void(Cupgrade)>& on_upgrade) const;
  // The chosen variant; any other fails with Error kind 6.
  Cfailure to_failure__status() const;
  Csuccess to_success__status() const;
  Cupgrade to_upgrade__status() const;

  const Imp::Cvantor_protocol_reply* imp;
};

class Cfailure {
 public:
  explicit Cfailure(const Imp::Cfailure* node);

  Cvantor_protocol_reply getParent() const;
  const char* get_reason() const;

  const Imp::Cfailure* imp;
};

class Csuccess {
 public:
  explicit Csuccess(const Imp::Csuccess* node);

  Cvantor_protocol_reply getParent() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Cdata)>& on_data,
                     const std::function<void(Cempty)>& on_empty) const;
  // The chosen variant; any other fails with Error kind 6.
  Cdata to_data__type() const;
  Cempty to_empty__type() const;

  const Imp::Csuccess* imp;
};

class Cdata {
 public:
  explicit Cdata(const Imp::Cdata* node);

  Csuccess getParent() const;

  // Calls visit for every entry in ascending byte order of the keys.
  void iterate_stack_names(const std::function<void(Cstack_names)>& visit) const;

  const Imp::Cdata* imp;
};

class Cstack_names {
 public:
  explicit Cstack_names(const Imp::Cstack_names* node);

  Cdata getParent() const;
  const char* getKey() const;

  const Imp::Cstack_names* imp;
};

class Cempty {
 public:
  explicit Cempty(const Imp::Cempty* node);

  Csuccess getParent() const;

  const Imp::Cempty* imp;
};

class Cupgrade {
 public:
  explicit Cupgrade(const Imp::Cupgrade* node);

  Cvantor_protocol_reply getParent() const;

  const Imp::Cupgrade* imp;
};

}  // namespace Image::Nvantor_protocol_reply::Read
