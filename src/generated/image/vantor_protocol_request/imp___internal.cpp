// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___internal.h"

namespace Image::Nvantor_protocol_request::Imp {

Cvantor_protocol_request::Cvantor_protocol_request()
    : write_handles(0), parent(this), isset_type(false), state_type(), _type() {}

Cvantor_protocol_request::~Cvantor_protocol_request() {
  if (isset_type) {
    switch (state_type) {
      case E_type::___delete:
        delete _type.p_delete;
        break;
      case E_type::___list:
        delete _type.p_list;
        break;
      case E_type::___rename:
        delete _type.p_rename;
        break;
      case E_type::___select:
        delete _type.p_select;
        break;
      case E_type::___upload:
        delete _type.p_upload;
        break;
    }
  }
}

void Cvantor_protocol_request::arepropsset() const {
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Cvantor_protocol_request::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cvantor_protocol_request");
  if (isset_type) {
    switch (state_type) {
      case E_type::___delete:
        _type.p_delete->iswriteclosed();
        break;
      case E_type::___list:
        _type.p_list->iswriteclosed();
        break;
      case E_type::___rename:
        _type.p_rename->iswriteclosed();
        break;
      case E_type::___select:
        _type.p_select->iswriteclosed();
        break;
      case E_type::___upload:
        _type.p_upload->iswriteclosed();
        break;
    }
  }
}

Cdelete::Cdelete(Cvantor_protocol_request* holder)
    : write_handles(0), parent(holder), isset_stack_name(false), _stack_name() {}

Cdelete::~Cdelete() = default;

void Cdelete::arepropsset() const {
  if (!isset_stack_name) message_support::not_assigned<DebugPropertyValidationException>("stack_name");
}

void Cdelete::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cdelete");
}

Clist::Clist(Cvantor_protocol_request* holder)
    : write_handles(0), parent(holder) {}

Clist::~Clist() = default;

void Clist::arepropsset() const {}

void Clist::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Clist");
}

Crename::Crename(Cvantor_protocol_request* holder)
    : write_handles(0),
      parent(holder),
      isset_new_name(false),
      _new_name(),
      isset_old_name(false),
      _old_name() {}

Crename::~Crename() = default;

void Crename::arepropsset() const {
  if (!isset_new_name) message_support::not_assigned<DebugPropertyValidationException>("new_name");
  if (!isset_old_name) message_support::not_assigned<DebugPropertyValidationException>("old_name");
}

void Crename::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crename");
}

Cselect::Cselect(Cvantor_protocol_request* holder)
    : write_handles(0), parent(holder), isset_stack_name(false), _stack_name() {}

Cselect::~Cselect() = default;

void Cselect::arepropsset() const {
  if (!isset_stack_name) message_support::not_assigned<DebugPropertyValidationException>("stack_name");
}

void Cselect::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cselect");
}

Cupload::Cupload(Cvantor_protocol_request* holder)
    : write_handles(0),
      parent(holder),
      isset_image_size(false),
      _image_size(0),
      isset_stack_name(false),
      _stack_name() {}

Cupload::~Cupload() = default;

void Cupload::arepropsset() const {
  if (!isset_image_size) message_support::not_assigned<DebugPropertyValidationException>("image_size");
  if (!isset_stack_name) message_support::not_assigned<DebugPropertyValidationException>("stack_name");
}

void Cupload::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cupload");
}

}  // namespace Image::Nvantor_protocol_request::Imp
