// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include <cstdint>

#include "image/vantor_protocol_request/imp___internal.h"

namespace Image::Nvantor_protocol_request::Write {

// Write handles: one pointer to a node, owning nothing, counted in the node's write_handles.
// Releasing the last handle on a node checks that all its properties and groups are
// assigned; a failure prints its line and ends the process, unless an Error exists.

class Cvantor_protocol_request;
class Cdelete;
class Clist;
class Crename;
class Cselect;
class Cupload;

class Cvantor_protocol_request {
 public:
  explicit Cvantor_protocol_request(Imp::Cvantor_protocol_request* node);
  Cvantor_protocol_request(const Cvantor_protocol_request& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cvantor_protocol_request& operator=(Cvantor_protocol_request other);
  ~Cvantor_protocol_request();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cdelete setto_delete__type();
  Clist setto_list__type();
  Crename setto_rename__type();
  Cselect setto_select__type();
  Cupload setto_upload__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cdelete to_delete__type();
  Clist to_list__type();
  Crename to_rename__type();
  Cselect to_select__type();
  Cupload to_upload__type();

  Imp::Cvantor_protocol_request* imp;
};

class Cdelete {
 public:
  explicit Cdelete(Imp::Cdelete* node);
  Cdelete(const Cdelete& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cdelete& operator=(Cdelete other);
  ~Cdelete();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_stack_name(const char* value);

  Imp::Cdelete* imp;
};

class Clist {
 public:
  explicit Clist(Imp::Clist* node);
  Clist(const Clist& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Clist& operator=(Clist other);
  ~Clist();

  Imp::Clist* imp;
};

class Crename {
 public:
  explicit Crename(Imp::Crename* node);
  Crename(const Crename& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crename& operator=(Crename other);
  ~Crename();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_new_name(const char* value);
  void set_old_name(const char* value);

  Imp::Crename* imp;
};

class Cselect {
 public:
  explicit Cselect(Imp::Cselect* node);
  Cselect(const Cselect& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cselect& operator=(Cselect other);
  ~Cselect();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_stack_name(const char* value);

  Imp::Cselect* imp;
};

class Cupload {
 public:
  explicit Cupload(Imp::Cupload* node);
  Cupload(const Cupload& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cupload& operator=(Cupload other);
  ~Cupload();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  // 0 fails with Error kind 5 and leaves the property assigned without a value.
  void set_image_size(uint64_t value);
  void set_stack_name(const char* value);

  Imp::Cupload* imp;
};

}  // namespace Image::Nvantor_protocol_request::Write
