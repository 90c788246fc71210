// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___Iwrite.h"

#include <utility>

namespace Image::Nvantor_protocol_reply::Write {

Cvantor_protocol_reply::Cvantor_protocol_reply(Imp::Cvantor_protocol_reply* node) : imp(node) { message_support::acquire(imp); }

Cvantor_protocol_reply::Cvantor_protocol_reply(const Cvantor_protocol_reply& other) : imp(other.imp) { message_support::acquire(imp); }

Cvantor_protocol_reply& Cvantor_protocol_reply::operator=(Cvantor_protocol_reply other) {
  std::swap(imp, other.imp);
  return *this;
}

Cvantor_protocol_reply::~Cvantor_protocol_reply() { message_support::release(imp); }

Cfailure Cvantor_protocol_reply::setto_failure__status() {
  if (imp->isset_status) message_support::reassigning<Imp::DebugPropertyValidationException>("status");
  Imp::Cfailure* chosen = new Imp::Cfailure(imp);
  imp->state_status = Imp::Cvantor_protocol_reply::E_status::___failure;
  imp->_status.p_failure = chosen;
  imp->isset_status = true;
  return Cfailure(chosen);
}

Csuccess Cvantor_protocol_reply::setto_success__status() {
  if (imp->isset_status) message_support::reassigning<Imp::DebugPropertyValidationException>("status");
  Imp::Csuccess* chosen = new Imp::Csuccess(imp);
  imp->state_status = Imp::Cvantor_protocol_reply::E_status::___success;
  imp->_status.p_success = chosen;
  imp->isset_status = true;
  return Csuccess(chosen);
}

Cupgrade Cvantor_protocol_reply::setto_upgrade__status() {
  if (imp->isset_status) message_support::reassigning<Imp::DebugPropertyValidationException>("status");
  Imp::Cupgrade* chosen = new Imp::Cupgrade(imp);
  imp->state_status = Imp::Cvantor_protocol_reply::E_status::___upgrade;
  imp->_status.p_upgrade = chosen;
  imp->isset_status = true;
  return Cupgrade(chosen);
}

Cfailure Cvantor_protocol_reply::to_failure__status() {
  if (!imp->isset_status) return setto_failure__status();
  if (imp->state_status != Imp::Cvantor_protocol_reply::E_status::___failure) message_support::fail_other_state();
  return Cfailure(imp->_status.p_failure);
}

Csuccess Cvantor_protocol_reply::to_success__status() {
  if (!imp->isset_status) return setto_success__status();
  if (imp->state_status != Imp::Cvantor_protocol_reply::E_status::___success) message_support::fail_other_state();
  return Csuccess(imp->_status.p_success);
}

Cupgrade Cvantor_protocol_reply::to_upgrade__status() {
  if (!imp->isset_status) return setto_upgrade__status();
  if (imp->state_status != Imp::Cvantor_protocol_reply::E_status::___upgrade) message_support::fail_other_state();
  return Cupgrade(imp->_status.p_upgrade);
}

Cfailure::Cfailure(Imp::Cfailure* node) : imp(node) { message_support::acquire(imp); }

Cfailure::Cfailure(const Cfailure& other) : imp(other.imp) { message_support::acquire(imp); }

Cfailure& Cfailure::operator=(Cfailure other) {
  std::swap(imp, other.imp);
  return *this;
}

Cfailure::~Cfailure() { message_support::release(imp); }

void Cfailure::set_reason(const char* value) {
  if (imp->isset_reason) message_support::reassigning<Imp::DebugPropertyValidationException>("reason");
  imp->isset_reason = true;
  imp->_reason.copy_from(value);
}

Csuccess::Csuccess(Imp::Csuccess* node) : imp(node) { message_support::acquire(imp); }

Csuccess::Csuccess(const Csuccess& other) : imp(other.imp) { message_support::acquire(imp); }

Csuccess& Csuccess::operator=(Csuccess other) {
  std::swap(imp, other.imp);
  return *this;
}

Csuccess::~Csuccess() { message_support::release(imp); }

Cdata Csuccess::setto_data__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cdata* chosen = new Imp::Cdata(imp);
  imp->state_type = Imp::Csuccess::E_type::___data;
  imp->_type.p_data = chosen;
  imp->isset_type = true;
  return Cdata(chosen);
}

Cempty Csuccess::setto_empty__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cempty* chosen = new Imp::Cempty(imp);
  imp->state_type = Imp::Csuccess::E_type::___empty;
  imp->_type.p_empty = chosen;
  imp->isset_type = true;
  return Cempty(chosen);
}

Cdata Csuccess::to_data__type() {
  if (!imp->isset_type) return setto_data__type();
  if (imp->state_type != Imp::Csuccess::E_type::___data) message_support::fail_other_state();
  return Cdata(imp->_type.p_data);
}

Cempty Csuccess::to_empty__type() {
  if (!imp->isset_type) return setto_empty__type();
  if (imp->state_type != Imp::Csuccess::E_type::___empty) message_support::fail_other_state();
  return Cempty(imp->_type.p_empty);
}

Cdata::Cdata(Imp::Cdata* node) : imp(node) { message_support::acquire(imp); }

Cdata::Cdata(const Cdata& other) : imp(other.imp) { message_support::acquire(imp); }

Cdata& Cdata::operator=(Cdata other) {
  std::swap(imp, other.imp);
  return *this;
}

Cdata::~Cdata() { message_support::release(imp); }

Cstack_names Cdata::createEntryIn_stack_names(const char* key) {
  return Cstack_names(message_support::create_entry(
      imp->_stack_names, imp, key, "'vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names'", false));
}

Cstack_names Cdata::createEntryIfNotExistsIn_stack_names(const char* key) {
  return Cstack_names(message_support::create_entry(
      imp->_stack_names, imp, key, "'vantor_protocol_reply'?'status'*'success'?'type'*'data'.'stack names'", true));
}

Cstack_names::Cstack_names(Imp::Cstack_names* node) : imp(node) { message_support::acquire(imp); }

Cstack_names::Cstack_names(const Cstack_names& other) : imp(other.imp) { message_support::acquire(imp); }

Cstack_names& Cstack_names::operator=(Cstack_names other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstack_names::~Cstack_names() { message_support::release(imp); }

Cempty::Cempty(Imp::Cempty* node) : imp(node) { message_support::acquire(imp); }

Cempty::Cempty(const Cempty& other) : imp(other.imp) { message_support::acquire(imp); }

Cempty& Cempty::operator=(Cempty other) {
  std::swap(imp, other.imp);
  return *this;
}

Cempty::~Cempty() { message_support::release(imp); }

Cupgrade::Cupgrade(Imp::Cupgrade* node) : imp(node) { message_support::acquire(imp); }

Cupgrade::Cupgrade(const Cupgrade& other) : imp(other.imp) { message_support::acquire(imp); }

Cupgrade& Cupgrade::operator=(Cupgrade other) {
  std::swap(imp, other.imp);
  return *this;
}

Cupgrade::~Cupgrade() { message_support::release(imp); }

}  // namespace Image::Nvantor_protocol_reply::Write
