// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___Iwrite.h"

#include <utility>

namespace Quorvel::Nstack_management_protocol_command::Write {

namespace {

void validateNumberValue__count(uint64_t value) { message_support::validate_natural(value); }

}  // namespace

Cstack_management_protocol_command::Cstack_management_protocol_command(Imp::Cstack_management_protocol_command* node) : imp(node) { message_support::acquire(imp); }

Cstack_management_protocol_command::Cstack_management_protocol_command(const Cstack_management_protocol_command& other) : imp(other.imp) { message_support::acquire(imp); }

Cstack_management_protocol_command& Cstack_management_protocol_command::operator=(Cstack_management_protocol_command other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstack_management_protocol_command::~Cstack_management_protocol_command() { message_support::release(imp); }

Cinstance_download Cstack_management_protocol_command::setto_instance_download__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cinstance_download* chosen = new Imp::Cinstance_download(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___instance_download;
  imp->_type.p_instance_download = chosen;
  imp->isset_type = true;
  return Cinstance_download(chosen);
}

Cread_log Cstack_management_protocol_command::setto_read_log__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cread_log* chosen = new Imp::Cread_log(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___read_log;
  imp->_type.p_read_log = chosen;
  imp->isset_type = true;
  return Cread_log(chosen);
}

Crestart Cstack_management_protocol_command::setto_restart__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Crestart* chosen = new Imp::Crestart(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___restart;
  imp->_type.p_restart = chosen;
  imp->isset_type = true;
  return Crestart(chosen);
}

Crunenv_update Cstack_management_protocol_command::setto_runenv_update__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Crunenv_update* chosen = new Imp::Crunenv_update(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___runenv_update;
  imp->_type.p_runenv_update = chosen;
  imp->isset_type = true;
  return Crunenv_update(chosen);
}

Cstart Cstack_management_protocol_command::setto_start__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cstart* chosen = new Imp::Cstart(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___start;
  imp->_type.p_start = chosen;
  imp->isset_type = true;
  return Cstart(chosen);
}

Cstop Cstack_management_protocol_command::setto_stop__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cstop* chosen = new Imp::Cstop(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___stop;
  imp->_type.p_stop = chosen;
  imp->isset_type = true;
  return Cstop(chosen);
}

Cupgrade Cstack_management_protocol_command::setto_upgrade__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cupgrade* chosen = new Imp::Cupgrade(imp);
  imp->state_type = Imp::Cstack_management_protocol_command::E_type::___upgrade;
  imp->_type.p_upgrade = chosen;
  imp->isset_type = true;
  return Cupgrade(chosen);
}

Cinstance_download Cstack_management_protocol_command::to_instance_download__type() {
  if (!imp->isset_type) return setto_instance_download__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___instance_download) message_support::fail_other_state();
  return Cinstance_download(imp->_type.p_instance_download);
}

Cread_log Cstack_management_protocol_command::to_read_log__type() {
  if (!imp->isset_type) return setto_read_log__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___read_log) message_support::fail_other_state();
  return Cread_log(imp->_type.p_read_log);
}

Crestart Cstack_management_protocol_command::to_restart__type() {
  if (!imp->isset_type) return setto_restart__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___restart) message_support::fail_other_state();
  return Crestart(imp->_type.p_restart);
}

Crunenv_update Cstack_management_protocol_command::to_runenv_update__type() {
  if (!imp->isset_type) return setto_runenv_update__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___runenv_update) message_support::fail_other_state();
  return Crunenv_update(imp->_type.p_runenv_update);
}

Cstart Cstack_management_protocol_command::to_start__type() {
  if (!imp->isset_type) return setto_start__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___start) message_support::fail_other_state();
  return Cstart(imp->_type.p_start);
}

Cstop Cstack_management_protocol_command::to_stop__type() {
  if (!imp->isset_type) return setto_stop__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___stop) message_support::fail_other_state();
  return Cstop(imp->_type.p_stop);
}

Cupgrade Cstack_management_protocol_command::to_upgrade__type() {
  if (!imp->isset_type) return setto_upgrade__type();
  if (imp->state_type != Imp::Cstack_management_protocol_command::E_type::___upgrade) message_support::fail_other_state();
  return Cupgrade(imp->_type.p_upgrade);
}

Cinstance_download::Cinstance_download(Imp::Cinstance_download* node) : imp(node) { message_support::acquire(imp); }

Cinstance_download::Cinstance_download(const Cinstance_download& other) : imp(other.imp) { message_support::acquire(imp); }

Cinstance_download& Cinstance_download::operator=(Cinstance_download other) {
  std::swap(imp, other.imp);
  return *this;
}

Cinstance_download::~Cinstance_download() { message_support::release(imp); }

void Cinstance_download::set_system_name(const char* value) {
  if (imp->isset_system_name) message_support::reassigning<Imp::DebugPropertyValidationException>("system_name");
  imp->isset_system_name = true;
  imp->_system_name.copy_from(value);
}

Cread_log::Cread_log(Imp::Cread_log* node) : imp(node) { message_support::acquire(imp); }

Cread_log::Cread_log(const Cread_log& other) : imp(other.imp) { message_support::acquire(imp); }

Cread_log& Cread_log::operator=(Cread_log other) {
  std::swap(imp, other.imp);
  return *this;
}

Cread_log::~Cread_log() { message_support::release(imp); }

void Cread_log::set_records(uint64_t value) {
  if (imp->isset_records) message_support::reassigning<Imp::DebugPropertyValidationException>("records");
  imp->isset_records = true;
  validateNumberValue__count(value);
  imp->_records = value;
}

Crestart::Crestart(Imp::Crestart* node) : imp(node) { message_support::acquire(imp); }

Crestart::Crestart(const Crestart& other) : imp(other.imp) { message_support::acquire(imp); }

Crestart& Crestart::operator=(Crestart other) {
  std::swap(imp, other.imp);
  return *this;
}

Crestart::~Crestart() { message_support::release(imp); }

void Crestart::set_system_name(const char* value) {
  if (imp->isset_system_name) message_support::reassigning<Imp::DebugPropertyValidationException>("system_name");
  imp->isset_system_name = true;
  imp->_system_name.copy_from(value);
}

Crunenv_update::Crunenv_update(Imp::Crunenv_update* node) : imp(node) { message_support::acquire(imp); }

Crunenv_update::Crunenv_update(const Crunenv_update& other) : imp(other.imp) { message_support::acquire(imp); }

Crunenv_update& Crunenv_update::operator=(Crunenv_update other) {
  std::swap(imp, other.imp);
  return *this;
}

Crunenv_update::~Crunenv_update() { message_support::release(imp); }

Cstart::Cstart(Imp::Cstart* node) : imp(node) { message_support::acquire(imp); }

Cstart::Cstart(const Cstart& other) : imp(other.imp) { message_support::acquire(imp); }

Cstart& Cstart::operator=(Cstart other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstart::~Cstart() { message_support::release(imp); }

Cstop::Cstop(Imp::Cstop* node) : imp(node) { message_support::acquire(imp); }

Cstop::Cstop(const Cstop& other) : imp(other.imp) { message_support::acquire(imp); }

Cstop& Cstop::operator=(Cstop other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstop::~Cstop() { message_support::release(imp); }

Cupgrade::Cupgrade(Imp::Cupgrade* node) : imp(node) { message_support::acquire(imp); }

Cupgrade::Cupgrade(const Cupgrade& other) : imp(other.imp) { message_support::acquire(imp); }

Cupgrade& Cupgrade::operator=(Cupgrade other) {
  std::swap(imp, other.imp);
  return *this;
}

Cupgrade::~Cupgrade() { message_support::release(imp); }

void Cupgrade::set_system_name(const char* value) {
  if (imp->isset_system_name) message_support::reassigning<Imp::DebugPropertyValidationException>("system_name");
  imp->isset_system_name = true;
  imp->_system_name.copy_from(value);
}

}  // namespace Quorvel::Nstack_management_protocol_command::Write
