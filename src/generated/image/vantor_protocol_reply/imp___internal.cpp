// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___internal.h"

namespace Image::Nvantor_protocol_reply::Imp {

Cvantor_protocol_reply::Cvantor_protocol_reply()
    : write_handles(0), parent(this), isset_status(false), state_status(), _status() {}

Cvantor_protocol_reply::~Cvantor_protocol_reply() {
  if (isset_status) {
    switch (state_status) {
      case E_status::___failure:
        delete _status.p_failure;
        break;
      case E_status::___success:
        delete _status.p_success;
        break;
      case E_status::___upgrade:
        delete _status.p_upgrade;
        break;
    }
  }
}

void Cvantor_protocol_reply::arepropsset() const {
  if (!isset_status) message_support::not_assigned<DebugPropertyValidationException>("status");
}

void Cvantor_protocol_reply::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cvantor_protocol_reply");
  if (isset_status) {
    switch (state_status) {
      case E_status::___failure:
        _status.p_failure->iswriteclosed();
        break;
      case E_status::___success:
        _status.p_success->iswriteclosed();
        break;
      case E_status::___upgrade:
        _status.p_upgrade->iswriteclosed();
        break;
    }
  }
}

Cfailure::Cfailure(Cvantor_protocol_reply* holder)
    : write_handles(0), parent(holder), isset_reason(false), _reason() {}

Cfailure::~Cfailure() = default;

void Cfailure::arepropsset() const {
  if (!isset_reason) message_support::not_assigned<DebugPropertyValidationException>("reason");
}

void Cfailure::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cfailure");
}

Csuccess::Csuccess(Cvantor_protocol_reply* holder)
    : write_handles(0), parent(holder), isset_type(false), state_type(), _type() {}

Csuccess::~Csuccess() {
  if (isset_type) {
    switch (state_type) {
      case E_type::___data:
        delete _type.p_data;
        break;
      case E_type::___empty:
        delete _type.p_empty;
        break;
    }
  }
}

void Csuccess::arepropsset() const {
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Csuccess::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Csuccess");
  if (isset_type) {
    switch (state_type) {
      case E_type::___data:
        _type.p_data->iswriteclosed();
        break;
      case E_type::___empty:
        _type.p_empty->iswriteclosed();
        break;
    }
  }
}

Cdata::Cdata(Csuccess* holder)
    : write_handles(0), parent(holder), _stack_names() {}

Cdata::~Cdata() = default;

void Cdata::arepropsset() const {}

void Cdata::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cdata");
  for (const auto& entry : _stack_names) entry.second->iswriteclosed();
}

const Cstack_names* Cdata::_stack_names_findEntry(const char* key) const {
  return message_support::find_entry(_stack_names, key, "stack names");
}

void Cdata::_stack_names_iterate(const std::function<void(const char* key, Cstack_names* entry)>& visit) {
  for (const auto& entry : _stack_names) visit(entry.first, entry.second.get());
}

Cstack_names::Cstack_names(Cdata* holder)
    : write_handles(0), key(), parent(holder) {}

Cstack_names::~Cstack_names() = default;

void Cstack_names::arepropsset() const {}

void Cstack_names::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstack_names");
}

Cempty::Cempty(Csuccess* holder)
    : write_handles(0), parent(holder) {}

Cempty::~Cempty() = default;

void Cempty::arepropsset() const {}

void Cempty::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cempty");
}

Cupgrade::Cupgrade(Cvantor_protocol_reply* holder)
    : write_handles(0), parent(holder) {}

Cupgrade::~Cupgrade() = default;

void Cupgrade::arepropsset() const {}

void Cupgrade::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cupgrade");
}

}  // namespace Image::Nvantor_protocol_reply::Imp
