// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_command::Imp {

Cstack_management_protocol_command::Cstack_management_protocol_command()
    : write_handles(0), parent(this), isset_type(false), state_type(), _type() {}

Cstack_management_protocol_command::~Cstack_management_protocol_command() {
  if (isset_type) {
    switch (state_type) {
      case E_type::___instance_download:
        delete _type.p_instance_download;
        break;
      case E_type::___read_log:
        delete _type.p_read_log;
        break;
      case E_type::___restart:
        delete _type.p_restart;
        break;
      case E_type::___runenv_update:
        delete _type.p_runenv_update;
        break;
      case E_type::___start:
        delete _type.p_start;
        break;
      case E_type::___stop:
        delete _type.p_stop;
        break;
      case E_type::___upgrade:
        delete _type.p_upgrade;
        break;
    }
  }
}

void Cstack_management_protocol_command::arepropsset() const {
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Cstack_management_protocol_command::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstack_management_protocol_command");
  if (isset_type) {
    switch (state_type) {
      case E_type::___instance_download:
        _type.p_instance_download->iswriteclosed();
        break;
      case E_type::___read_log:
        _type.p_read_log->iswriteclosed();
        break;
      case E_type::___restart:
        _type.p_restart->iswriteclosed();
        break;
      case E_type::___runenv_update:
        _type.p_runenv_update->iswriteclosed();
        break;
      case E_type::___start:
        _type.p_start->iswriteclosed();
        break;
      case E_type::___stop:
        _type.p_stop->iswriteclosed();
        break;
      case E_type::___upgrade:
        _type.p_upgrade->iswriteclosed();
        break;
    }
  }
}

Cinstance_download::Cinstance_download(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder), isset_system_name(false), _system_name() {}

Cinstance_download::~Cinstance_download() = default;

void Cinstance_download::arepropsset() const {
  if (!isset_system_name) message_support::not_assigned<DebugPropertyValidationException>("system_name");
}

void Cinstance_download::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cinstance_download");
}

Cread_log::Cread_log(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder), isset_records(false), _records(0) {}

Cread_log::~Cread_log() = default;

void Cread_log::arepropsset() const {
  if (!isset_records) message_support::not_assigned<DebugPropertyValidationException>("records");
}

void Cread_log::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cread_log");
}

Crestart::Crestart(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder), isset_system_name(false), _system_name() {}

Crestart::~Crestart() = default;

void Crestart::arepropsset() const {
  if (!isset_system_name) message_support::not_assigned<DebugPropertyValidationException>("system_name");
}

void Crestart::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crestart");
}

Crunenv_update::Crunenv_update(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder) {}

Crunenv_update::~Crunenv_update() = default;

void Crunenv_update::arepropsset() const {}

void Crunenv_update::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crunenv_update");
}

Cstart::Cstart(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder) {}

Cstart::~Cstart() = default;

void Cstart::arepropsset() const {}

void Cstart::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstart");
}

Cstop::Cstop(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder) {}

Cstop::~Cstop() = default;

void Cstop::arepropsset() const {}

void Cstop::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstop");
}

Cupgrade::Cupgrade(Cstack_management_protocol_command* holder)
    : write_handles(0), parent(holder), isset_system_name(false), _system_name() {}

Cupgrade::~Cupgrade() = default;

void Cupgrade::arepropsset() const {
  if (!isset_system_name) message_support::not_assigned<DebugPropertyValidationException>("system_name");
}

void Cupgrade::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cupgrade");
}

}  // namespace Quorvel::Nstack_management_protocol_command::Imp
