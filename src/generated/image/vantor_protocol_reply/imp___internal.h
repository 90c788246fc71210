// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#pragma once

#include <cstdint>
#include <functional>

#include "support/message_support.h"
#include "toolbox/basic_types.h"

namespace Image::Nvantor_protocol_reply::Imp {

// Thrown right after a builder misuse has been reported on standard output.
class DebugPropertyValidationException {};

// Storage nodes. Every class has the completeness check arepropsset, which reports the first
// unassigned property or group, and the write-closed check iswriteclosed, which reports the
// first node of its subtree, depth first, with open write handles or a count below 0.
// Both print their line and throw DebugPropertyValidationException.

class Cvantor_protocol_reply;
class Cfailure;
class Csuccess;
class Cdata;
class Cstack_names;
class Cempty;
class Cupgrade;

// The message root; owned by ManagedCvantor_protocol_reply.
class Cvantor_protocol_reply {
 public:
  enum class E_status : uint32_t {
    ___failure = 0,
    ___success = 1,
    ___upgrade = 2,
  };
  union U_status {
    Cfailure* p_failure;
    Csuccess* p_success;
    Cupgrade* p_upgrade;
  };

  Cvantor_protocol_reply();
  ~Cvantor_protocol_reply();
  Cvantor_protocol_reply(const Cvantor_protocol_reply&) = delete;
  Cvantor_protocol_reply& operator=(const Cvantor_protocol_reply&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_reply* parent;
  bool isset_status;
  E_status state_status;
  U_status _status;  // owned; meaningful only while isset_status
};

// Variant failure of Cvantor_protocol_reply's group status; owned by its holder.
class Cfailure {
 public:
  explicit Cfailure(Cvantor_protocol_reply* holder);
  ~Cfailure();
  Cfailure(const Cfailure&) = delete;
  Cfailure& operator=(const Cfailure&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_reply* parent;
  bool isset_reason;
  String _reason;
};

// Variant success of Cvantor_protocol_reply's group status; owned by its holder.
class Csuccess {
 public:
  enum class E_type : uint32_t {
    ___data = 0,
    ___empty = 1,
  };
  union U_type {
    Cdata* p_data;
    Cempty* p_empty;
  };

  explicit Csuccess(Cvantor_protocol_reply* holder);
  ~Csuccess();
  Csuccess(const Csuccess&) = delete;
  Csuccess& operator=(const Csuccess&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_reply* parent;
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant data of Csuccess's group type; owned by its holder.
class Cdata {
 public:
  explicit Cdata(Csuccess* holder);
  ~Cdata();
  Cdata(const Cdata&) = delete;
  Cdata& operator=(const Cdata&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;
  // The entry of key; Error kind 0 when there is none.
  const Cstack_names* _stack_names_findEntry(const char* key) const;
  // Calls visit for every entry in ascending byte order of the keys.
  void _stack_names_iterate(const std::function<void(const char* key, Cstack_names* entry)>& visit);

  int64_t write_handles;
  Csuccess* parent;
  message_support::Collection<Cstack_names> _stack_names;
};

// Entry of Cdata's collection stack names; owned by its holder.
class Cstack_names {
 public:
  explicit Cstack_names(Cdata* holder);
  ~Cstack_names();
  Cstack_names(const Cstack_names&) = delete;
  Cstack_names& operator=(const Cstack_names&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  String key;
  Cdata* parent;
};

// Variant empty of Csuccess's group type; owned by its holder.
class Cempty {
 public:
  explicit Cempty(Csuccess* holder);
  ~Cempty();
  Cempty(const Cempty&) = delete;
  Cempty& operator=(const Cempty&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Csuccess* parent;
};

// Variant upgrade of Cvantor_protocol_reply's group status; owned by its holder.
class Cupgrade {
 public:
  explicit Cupgrade(Cvantor_protocol_reply* holder);
  ~Cupgrade();
  Cupgrade(const Cupgrade&) = delete;
  Cupgrade& operator=(const Cupgrade&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cvantor_protocol_reply* parent;
};

}  // namespace Image::Nvantor_protocol_reply::Imp
