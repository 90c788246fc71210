// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#pragma once

#include <cstdint>
#include <functional>

#include "quorvel/stack_management_protocol_command/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_command::Read {

// Read views: one pointer to a node, copied freely, counting nothing. A view and every
// text it lends stay valid until the owner of the tree is destroyed.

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
  explicit Cstack_management_protocol_command(const Imp::Cstack_management_protocol_command* node);

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Cinstance_download)>& on_instance_download,
                     const std::function<void(Cread_log)>& on_read_log,
                     const std::function<void(Crestart)>& on_restart,
                     const std::function<void(Crunenv_update)>& on_runenv_update,
                     const std::function<void(Cstart)>& on_start,
                     const std::function<void(Cstop)>& on_stop,
                     const std::function<void(Cupgrade)>& on_upgrade) const;
  // The chosen variant; any other fails with Error kind 6.
  Cinstance_download to_instance_download__type() const;
  Cread_log to_read_log__type() const;
  Crestart to_restart__type() const;
  Crunenv_update to_runenv_update__type() const;
  Cstart to_start__type() const;
  Cstop to_stop__type() const;
  Cupgrade to_upgrade__type() const;

  const Imp::Cstack_management_protocol_command* imp;
};

class Cinstance_download {
 public:
  explicit Cinstance_download(const Imp::Cinstance_download* node);

  Cstack_management_protocol_command getParent() const;
  const char* get_system_name() const;

  const Imp::Cinstance_download* imp;
};

class Cread_log {
 public:
  explicit Cread_log(const Imp::Cread_log* node);

  Cstack_management_protocol_command getParent() const;
  uint64_t get_records() const;

  const Imp::Cread_log* imp;
};

class Crestart {
 public:
  explicit Crestart(const Imp::Crestart* node);

  Cstack_management_protocol_command getParent() const;
  const char* get_system_name() const;

  const Imp::Crestart* imp;
};

class Crunenv_update {
 public:
  explicit Crunenv_update(const Imp::Crunenv_update* node);

  Cstack_management_protocol_command getParent() const;

  const Imp::Crunenv_update* imp;
};

class Cstart {
 public:
  explicit Cstart(const Imp::Cstart* node);

  Cstack_management_protocol_command getParent() const;

  const Imp::Cstart* imp;
};

class Cstop {
 public:
  explicit Cstop(const Imp::Cstop* node);

  Cstack_management_protocol_command getParent() const;

  const Imp::Cstop* imp;
};

class Cupgrade {
 public:
  explicit Cupgrade(const Imp::Cupgrade* node);

  Cstack_management_protocol_command getParent() const;
  const char* get_system_name() const;

  const Imp::Cupgrade* imp;
};

}  // namespace Quorvel::Nstack_management_protocol_command::Read
