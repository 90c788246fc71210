// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include <cstdint>
#include <functional>

#include "image/vantor_protocol_request/imp___internal.h"

namespace Image::Nvantor_protocol_request::Read {

// Read views: one pointer to a node, copied freely, counting nothing. A view and every
// text it lends stay valid until the owner of the tree is destroyed.

class Cvantor_protocol_request;
class Cdelete;
class Clist;
class Crename;
class Cselect;
class Cupload;

class Cvantor_protocol_request {
 public:
  explicit Cvantor_protocol_request(const Imp::Cvantor_protocol_request* node);

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Cdelete)>& on_delete,
                     const std::function<void(Clist)>& on_list,
                     const std::function<void(Crename)>& on_rename,
                     const std::function<void(Cselect)>& on_select,
                     const std::function<void(Cupload)>& on_upload) const;
  // The chosen variant; any other fails with Error kind 6.
  Cdelete to_delete__type() const;
  Clist to_list__type() const;
  Crename to_rename__type() const;
  Cselect to_select__type() const;
  Cupload to_upload__type() const;

  const Imp::Cvantor_protocol_request* imp;
};

class Cdelete {
 public:
  explicit Cdelete(const Imp::Cdelete* node);

  Cvantor_protocol_request getParent() const;
  const char* get_stack_name() const;

  const Imp::Cdelete* imp;
};

class Clist {
 public:
  explicit Clist(const Imp::Clist* node);

  Cvantor_protocol_request getParent() const;

  const Imp::Clist* imp;
};

class Crename {
 public:
  explicit Crename(const Imp::Crename* node);

  Cvantor_protocol_request getParent() const;
  const char* get_new_name() const;
  const char* get_old_name() const;

  const Imp::Crename* imp;
};

class Cselect {
 public:
  explicit Cselect(const Imp::Cselect* node);

  Cvantor_protocol_request getParent() const;
  const char* get_stack_name() const;

  const Imp::Cselect* imp;
};

class Cupload {
 public:
  explicit Cupload(const Imp::Cupload* node);

  Cvantor_protocol_request getParent() const;
  uint64_t get_image_size() const;
  const char* get_stack_name() const;

  const Imp::Cupload* imp;
};

}  // namespace Image::Nvantor_protocol_request::Read
