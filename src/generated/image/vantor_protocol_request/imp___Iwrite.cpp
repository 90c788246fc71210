// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___Iwrite.h"

#include <utility>

namespace Image::Nvantor_protocol_request::Write {

namespace {

void validateNumberValue__uint64(uint64_t value) { message_support::validate_natural(value); }

}  // namespace

Cvantor_protocol_request::Cvantor_protocol_request(Imp::Cvantor_protocol_request* node) : imp(node) { message_support::acquire(imp); }

Cvantor_protocol_request::Cvantor_protocol_request(const Cvantor_protocol_request& other) : imp(other.imp) { message_support::acquire(imp); }

Cvantor_protocol_request& Cvantor_protocol_request::operator=(Cvantor_protocol_request other) {
  std::swap(imp, other.imp);
  return *this;
}

Cvantor_protocol_request::~Cvantor_protocol_request() { message_support::release(imp); }

Cdelete Cvantor_protocol_request::setto_delete__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cdelete* chosen = new Imp::Cdelete(imp);
  imp->state_type = Imp::Cvantor_protocol_request::E_type::___delete;
  imp->_type.p_delete = chosen;
  imp->isset_type = true;
  return Cdelete(chosen);
}

Clist Cvantor_protocol_request::setto_list__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Clist* chosen = new Imp::Clist(imp);
  imp->state_type = Imp::Cvantor_protocol_request::E_type::___list;
  imp->_type.p_list = chosen;
  imp->isset_type = true;
  return Clist(chosen);
}

Crename Cvantor_protocol_request::setto_rename__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Crename* chosen = new Imp::Crename(imp);
  imp->state_type = Imp::Cvantor_protocol_request::E_type::___rename;
  imp->_type.p_rename = chosen;
  imp->isset_type = true;
  return Crename(chosen);
}

Cselect Cvantor_protocol_request::setto_select__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cselect* chosen = new Imp::Cselect(imp);
  imp->state_type = Imp::Cvantor_protocol_request::E_type::___select;
  imp->_type.p_select = chosen;
  imp->isset_type = true;
  return Cselect(chosen);
}

Cupload Cvantor_protocol_request::setto_upload__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cupload* chosen = new Imp::Cupload(imp);
  imp->state_type = Imp::Cvantor_protocol_request::E_type::___upload;
  imp->_type.p_upload = chosen;
  imp->isset_type = true;
  return Cupload(chosen);
}

Cdelete Cvantor_protocol_request::to_delete__type() {
  if (!imp->isset_type) return setto_delete__type();
  if (imp->state_type != Imp::Cvantor_protocol_request::E_type::___delete) message_support::fail_other_state();
  return Cdelete(imp->_type.p_delete);
}

Clist Cvantor_protocol_request::to_list__type() {
  if (!imp->isset_type) return setto_list__type();
  if (imp->state_type != Imp::Cvantor_protocol_request::E_type::___list) message_support::fail_other_state();
  return Clist(imp->_type.p_list);
}

Crename Cvantor_protocol_request::to_rename__type() {
  if (!imp->isset_type) return setto_rename__type();
  if (imp->state_type != Imp::Cvantor_protocol_request::E_type::___rename) message_support::fail_other_state();
  return Crename(imp->_type.p_rename);
}

Cselect Cvantor_protocol_request::to_select__type() {
  if (!imp->isset_type) return setto_select__type();
  if (imp->state_type != Imp::Cvantor_protocol_request::E_type::___select) message_support::fail_other_state();
  return Cselect(imp->_type.p_select);
}

Cupload Cvantor_protocol_request::to_upload__type() {
  if (!imp->isset_type) return setto_upload__type();
  if (imp->state_type != Imp::Cvantor_protocol_request::E_type::___upload) message_support::fail_other_state();
  return Cupload(imp->_type.p_upload);
}

Cdelete::Cdelete(Imp::Cdelete* node) : imp(node) { message_support::acquire(imp); }

Cdelete::Cdelete(const Cdelete& other) : imp(other.imp) { message_support::acquire(imp); }

Cdelete& Cdelete::operator=(Cdelete other) {
  std::swap(imp, other.imp);
  return *this;
}

Cdelete::~Cdelete() { message_support::release(imp); }

void Cdelete::set_stack_name(const char* value) {
  if (imp->isset_stack_name) message_support::reassigning<Imp::DebugPropertyValidationException>("stack_name");
  imp->isset_stack_name = true;
  imp->_stack_name.copy_from(value);
}

Clist::Clist(Imp::Clist* node) : imp(node) { message_support::acquire(imp); }

Clist::Clist(const Clist& other) : imp(other.imp) { message_support::acquire(imp); }

Clist& Clist::operator=(Clist other) {
  std::swap(imp, other.imp);
  return *this;
}

Clist::~Clist() { message_support::release(imp); }

Crename::Crename(Imp::Crename* node) : imp(node) { message_support::acquire(imp); }

Crename::Crename(const Crename& other) : imp(other.imp) { message_support::acquire(imp); }

Crename& Crename::operator=(Crename other) {
  std::swap(imp, other.imp);
  return *this;
}

Crename::~Crename() { message_support::release(imp); }

void Crename::set_new_name(const char* value) {
  if (imp->isset_new_name) message_support::reassigning<Imp::DebugPropertyValidationException>("new_name");
  imp->isset_new_name = true;
  imp->_new_name.copy_from(value);
}

void Crename::set_old_name(const char* value) {
  if (imp->isset_old_name) message_support::reassigning<Imp::DebugPropertyValidationException>("old_name");
  imp->isset_old_name = true;
  imp->_old_name.copy_from(value);
}

Cselect::Cselect(Imp::Cselect* node) : imp(node) { message_support::acquire(imp); }

Cselect::Cselect(const Cselect& other) : imp(other.imp) { message_support::acquire(imp); }

Cselect& Cselect::operator=(Cselect other) {
  std::swap(imp, other.imp);
  return *this;
}

Cselect::~Cselect() { message_support::release(imp); }

void Cselect::set_stack_name(const char* value) {
  if (imp->isset_stack_name) message_support::reassigning<Imp::DebugPropertyValidationException>("stack_name");
  imp->isset_stack_name = true;
  imp->_stack_name.copy_from(value);
}

Cupload::Cupload(Imp::Cupload* node) : imp(node) { message_support::acquire(imp); }

Cupload::Cupload(const Cupload& other) : imp(other.imp) { message_support::acquire(imp); }

Cupload& Cupload::operator=(Cupload other) {
  std::swap(imp, other.imp);
  return *this;
}

Cupload::~Cupload() { message_support::release(imp); }

void Cupload::set_image_size(uint64_t value) {
  if (imp->isset_image_size) message_support::reassigning<Imp::DebugPropertyValidationException>("image_size");
  imp->isset_image_size = true;
  validateNumberValue__uint64(value);
  imp->_image_size = value;
}

void Cupload::set_stack_name(const char* value) {
  if (imp->isset_stack_name) message_support::reassigning<Imp::DebugPropertyValidationException>("stack_name");
  imp->isset_stack_name = true;
  imp->_stack_name.copy_from(value);
}

}  // namespace Image::Nvantor_protocol_request::Write
