// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___Iread.h"

namespace Quorvel::Nstack_management_protocol_command::Read {

Cstack_management_protocol_command::Cstack_management_protocol_command(const Imp::Cstack_management_protocol_command* node) : imp(node) {}

void Cstack_management_protocol_command::switchOn_type(const std::function<void(Cinstance_download)>& on_instance_download,
                                                       const std::function<void(Cread_log)>& on_read_log,
                                                       const std::function<void(Crestart)>& on_restart,
                                                       const std::function<void(Crunenv_update)>& on_runenv_update,
                                                       const std::function<void(Cstart)>& on_start,
                                                       const std::function<void(Cstop)>& on_stop,
                                                       const std::function<void(Cupgrade)>& on_upgrade) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Cstack_management_protocol_command::E_type::___instance_download:
      on_instance_download(Cinstance_download(imp->_type.p_instance_download));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___read_log:
      on_read_log(Cread_log(imp->_type.p_read_log));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___restart:
      on_restart(Crestart(imp->_type.p_restart));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___runenv_update:
      on_runenv_update(Crunenv_update(imp->_type.p_runenv_update));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___start:
      on_start(Cstart(imp->_type.p_start));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___stop:
      on_stop(Cstop(imp->_type.p_stop));
      break;
    case Imp::Cstack_management_protocol_command::E_type::___upgrade:
      on_upgrade(Cupgrade(imp->_type.p_upgrade));
      break;
  }
}

Cinstance_download Cstack_management_protocol_command::to_instance_download__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___instance_download) {
    message_support::fail_invalid_cast();
  }
  return Cinstance_download(imp->_type.p_instance_download);
}

Cread_log Cstack_management_protocol_command::to_read_log__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___read_log) {
    message_support::fail_invalid_cast();
  }
  return Cread_log(imp->_type.p_read_log);
}

Crestart Cstack_management_protocol_command::to_restart__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___restart) {
    message_support::fail_invalid_cast();
  }
  return Crestart(imp->_type.p_restart);
}

Crunenv_update Cstack_management_protocol_command::to_runenv_update__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___runenv_update) {
    message_support::fail_invalid_cast();
  }
  return Crunenv_update(imp->_type.p_runenv_update);
}

Cstart Cstack_management_protocol_command::to_start__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___start) {
    message_support::fail_invalid_cast();
  }
  return Cstart(imp->_type.p_start);
}

Cstop Cstack_management_protocol_command::to_stop__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___stop) {
    message_support::fail_invalid_cast();
  }
  return Cstop(imp->_type.p_stop);
}

Cupgrade Cstack_management_protocol_command::to_upgrade__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_command::E_type::___upgrade) {
    message_support::fail_invalid_cast();
  }
  return Cupgrade(imp->_type.p_upgrade);
}

Cinstance_download::Cinstance_download(const Imp::Cinstance_download* node) : imp(node) {}

Cstack_management_protocol_command Cinstance_download::getParent() const { return Cstack_management_protocol_command(imp->parent); }

const char* Cinstance_download::get_system_name() const { return imp->_system_name.get_unmanaged_string(); }

Cread_log::Cread_log(const Imp::Cread_log* node) : imp(node) {}

Cstack_management_protocol_command Cread_log::getParent() const { return Cstack_management_protocol_command(imp->parent); }

uint64_t Cread_log::get_records() const { return imp->_records; }

Crestart::Crestart(const Imp::Crestart* node) : imp(node) {}

Cstack_management_protocol_command Crestart::getParent() const { return Cstack_management_protocol_command(imp->parent); }

const char* Crestart::get_system_name() const { return imp->_system_name.get_unmanaged_string(); }

Crunenv_update::Crunenv_update(const Imp::Crunenv_update* node) : imp(node) {}

Cstack_management_protocol_command Crunenv_update::getParent() const { return Cstack_management_protocol_command(imp->parent); }

Cstart::Cstart(const Imp::Cstart* node) : imp(node) {}

Cstack_management_protocol_command Cstart::getParent() const { return Cstack_management_protocol_command(imp->parent); }

Cstop::Cstop(const Imp::Cstop* node) : imp(node) {}

Cstack_management_protocol_command Cstop::getParent() const { return Cstack_management_protocol_command(imp->parent); }

Cupgrade::Cupgrade(const Imp::Cupgrade* node) : imp(node) {}

Cstack_management_protocol_command Cupgrade::getParent() const { return Cstack_management_protocol_command(imp->parent); }

const char* Cupgrade::get_system_name() const { return imp->_system_name.get_unmanaged_string(); }

}  // namespace Quorvel::Nstack_management_protocol_command::Read
