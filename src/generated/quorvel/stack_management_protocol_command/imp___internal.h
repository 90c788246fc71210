// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include <cstdint>

#include "support/message_support.h"
#include "toolbox/basic_types.h"

namespace Quorvel::Nstack_management_protocol_command::Imp {

// Thrown right after a builder misuse has been reported on standard output.
class DebugPropertyValidationException {};

// Storage nodes. Every class has the completeness check arepropsset, which reports the first
// unassigned property or group, and the write-closed check iswriteclosed, which reports the
// first node of its subtree, depth first, with open write handles or a count below 0.
// Both print their line and throw DebugPropertyValidationException.

class Cstack_management_protocol_command;
class Cinstance_download;
class Cread_log;
class Crestart;
class Crunenv_update;
class Cstart;
class Cstop;
class Cupgrade;

// The message root; owned by ManagedCstack_management_protocol_command.
class Cstack_management_protocol_command {
 public:
  enum class E_type : uint32_t {
    ___instance_download = 0,
    ___read_log = 1,
    ___restart = 2,
    ___runenv_update = 3,
    ___start = 4,
    ___stop = 5,
    ___upgrade = 6,
  };
  union U_type {
    Cinstance_download* p_instance_download;
    Cread_log* p_read_log;
    Crestart* p_restart;
    Crunenv_update* p_runenv_update;
    Cstart* p_start;
    Cstop* p_stop;
    Cupgrade* p_upgrade;
  };

  Cstack_management_protocol_command();
  ~Cstack_management_protocol_command();
  Cstack_management_protocol_command(const Cstack_management_protocol_command&) = delete;
  Cstack_management_protocol_command& operator=(const Cstack_management_protocol_command&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant instance_download of Cstack_management_protocol_command's group type; owned by its holder.
class Cinstance_download {
 public:
  explicit Cinstance_download(Cstack_management_protocol_command* holder);
  ~Cinstance_download();
  Cinstance_download(const Cinstance_download&) = delete;
  Cinstance_download& operator=(const Cinstance_download&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
  bool isset_system_name;
  String _system_name;
};

// Variant read_log of Cstack_management_protocol_command's group type; owned by its holder.
class Cread_log {
 public:
  explicit Cread_log(Cstack_management_protocol_command* holder);
  ~Cread_log();
  Cread_log(const Cread_log&) = delete;
  Cread_log& operator=(const Cread_log&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
  bool isset_records;
  uint64_t _records;
};

// Variant restart of Cstack_management_protocol_command's group type; owned by its holder.
class Crestart {
 public:
  explicit Crestart(Cstack_management_protocol_command* holder);
  ~Crestart();
  Crestart(const Crestart&) = delete;
  Crestart& operator=(const Crestart&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
  bool isset_system_name;
  String _system_name;
};

// Variant runenv_update of Cstack_management_protocol_command's group type; owned by its holder.
class Crunenv_update {
 public:
  explicit Crunenv_update(Cstack_management_protocol_command* holder);
  ~Crunenv_update();
  Crunenv_update(const Crunenv_update&) = delete;
  Crunenv_update& operator=(const Crunenv_update&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
};

// Variant start of Cstack_management_protocol_command's group type; owned by its holder.
class Cstart {
 public:
  explicit Cstart(Cstack_management_protocol_command* holder);
  ~Cstart();
  Cstart(const Cstart&) = delete;
  Cstart& operator=(const Cstart&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
};

// Variant stop of Cstack_management_protocol_command's group type; owned by its holder.
class Cstop {
 public:
  explicit Cstop(Cstack_management_protocol_command* holder);
  ~Cstop();
  Cstop(const Cstop&) = delete;
  Cstop& operator=(const Cstop&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
};

// Variant upgrade of Cstack_management_protocol_command's group type; owned by its holder.
class Cupgrade {
 public:
  explicit Cupgrade(Cstack_management_protocol_command* holder);
  ~Cupgrade();
  Cupgrade(const Cupgrade&) = delete;
  Cupgrade& operator=(const Cupgrade&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_command* parent;
  bool isset_system_name;
  String _system_name;
};

}  // namespace Quorvel::Nstack_management_protocol_command::Imp
