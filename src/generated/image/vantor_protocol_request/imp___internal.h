// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#pragma once

#include <cstdint>

#include "support/message_support.h"
#include "toolbox/basic_types.h"

namespace Image::Nvantor_protocol_request::Imp {

// Thrown right after a builder misuse has been reported on standard output.
class DebugPropertyValidationException {};

// Storage nodes. Every class has the completeness check arepropsset, which reports the first
// unassigned property or group, and the write-closed check iswriteclosed, which reports the
// first node of its subtree, depth first, with open write handles or a count below 0.
// Both print their line and throw DebugPropertyValidationException.

class Cvantor_protocol_request;
class Cdelete;
class Clist;
class Crename;
class Cselect;
class Cupload;

// The message root; owned by ManagedCvantor_protocol_request.
class Cvantor_protocol_request {
 public:
  enum class E_type : uint32_t {
    ___delete = 0,
    ___list = 1,
    ___rename = 2,
    ___select = 3,
    ___upload = 4,
  };
  union U_type {
    Cdelete* p_delete;
    Clist* p_list;
    Crename* p_rename;
    Cselect* p_select;
    Cupload* p_upload;
  };

  Cvantor_protocol_request();
  ~Cvantor_protocol_request();
  Cvantor_protocol_request(const Cvantor_protocol_request&) = delete;
  Cvantor_protocol_request& operator=(const Cvantor_protocol_request&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant delete of Cvantor_protocol_request's group type; owned by its holder.
class Cdelete {
 public:
  explicit Cdelete(Cvantor_protocol_request* holder);
  ~Cdelete();
  Cdelete(const Cdelete&) = delete;
  Cdelete& operator=(const Cdelete&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
  bool isset_stack_name;
  String _stack_name;
};

// Variant list of Cvantor_protocol_request's group type; owned by its holder.
class Clist {
 public:
  explicit Clist(Cvantor_protocol_request* holder);
  ~Clist();
  Clist(const Clist&) = delete;
  Clist& operator=(const Clist&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
};

// Variant rename of Cvantor_protocol_request's group type; owned by its holder.
class Crename {
 public:
  explicit Crename(Cvantor_protocol_request* holder);
  ~Crename();
  Crename(const Crename&) = delete;
  Crename& operator=(const Crename&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
  bool isset_new_name;
  String _new_name;
  bool isset_old_name;
  String _old_name;
};

// Variant select of Cvantor_protocol_request's group type; owned by its holder.
class Cselect {
 public:
  explicit Cselect(Cvantor_protocol_request* holder);
  ~Cselect();
  Cselect(const Cselect&) = delete;
  Cselect& operator=(const Cselect&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
  bool isset_stack_name;
  String _stack_name;
};

// Variant upload of Cvantor_protocol_request's group type; owned by its holder.
class Cupload {
 public:
  explicit Cupload(Cvantor_protocol_request* holder);
  ~Cupload();
  Cupload(const Cupload&) = delete;
  Cupload& operator=(const Cupload&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_request* parent;
  bool isset_image_size;
  uint64_t _image_size;
  bool isset_stack_name;
  String _stack_name;
};

}  // namespace Image::Nvantor_protocol_request::Imp
