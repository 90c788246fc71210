// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include <cstdint>

#include "quorvel/stack_management_protocol_command/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_command::Write {

// Write handles: one pointer to a node, owning nothing, counted in the node's write_handles.
// Releasing the last handle on a node checks that all its properties and groups are
// assigned; a failure prints its line and ends the process, unless an Error exists.

class Cstack_management_protocol_command;
class Cinstance_download;
class Cread_log;
class Crestart;
class Crunenv_update;
class Cstart;
class Cstop;
class Cupgrade;

class Cstack_management_protocol_command {
 public:
  explicit Cstack_management_protocol_command(Imp::Cstack_management_protocol_command* node);
  Cstack_management_protocol_command(const Cstack_management_protocol_command& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstack_management_protocol_command& operator=(Cstack_management_protocol_command other);
  ~Cstack_management_protocol_command();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cinstance_download setto_instance_download__type();
  Cread_log setto_read_log__type();
  Crestart setto_restart__type();
  Crunenv_update setto_runenv_update__type();
  Cstart setto_start__type();
  Cstop setto_stop__type();
  Cupgrade setto_upgrade__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cinstance_download to_instance_download__type();
  Cread_log to_read_log__type();
  Crestart to_restart__type();
  Crunenv_update to_runenv_update__type();
  Cstart to_start__type();
  Cstop to_stop__type();
  Cupgrade to_upgrade__type();

  Imp::Cstack_management_protocol_command* imp;
};

class Cinstance_download {
 public:
  explicit Cinstance_download(Imp::Cinstance_download* node);
  Cinstance_download(const Cinstance_download& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cinstance_download& operator=(Cinstance_download other);
  ~Cinstance_download();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_system_name(const char* value);

  Imp::Cinstance_download* imp;
};

class Cread_log {
 public:
  explicit Cread_log(Imp::Cread_log* node);
  Cread_log(const Cread_log& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cread_log& operator=(Cread_log other);
  ~Cread_log();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  // 0 fails with Error kind 5 and leaves the property assigned without a value.
  void set_records(uint64_t value);

  Imp::Cread_log* imp;
};

class Crestart {
 public:
  explicit Crestart(Imp::Crestart* node);
  Crestart(const Crestart& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crestart& operator=(Crestart other);
  ~Crestart();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_system_name(const char* value);

  Imp::Crestart* imp;
};

class Crunenv_update {
 public:
  explicit Crunenv_update(Imp::Crunenv_update* node);
  Crunenv_update(const Crunenv_update& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crunenv_update& operator=(Crunenv_update other);
  ~Crunenv_update();

  Imp::Crunenv_update* imp;
};

class Cstart {
 public:
  explicit Cstart(Imp::Cstart* node);
  Cstart(const Cstart& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstart& operator=(Cstart other);
  ~Cstart();

  Imp::Cstart* imp;
};

class Cstop {
 public:
  explicit Cstop(Imp::Cstop* node);
  Cstop(const Cstop& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstop& operator=(Cstop other);
  ~Cstop();

  Imp::Cstop* imp;
};

class Cupgrade {
 public:
  explicit Cupgrade(Imp::Cupgrade* node);
  Cupgrade(const Cupgrade& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cupgrade& operator=(Cupgrade other);
  ~Cupgrade();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_system_name(const char* value);

  Imp::Cupgrade* imp;
};

}  // namespace Quorvel::Nstack_management_protocol_command::Write
