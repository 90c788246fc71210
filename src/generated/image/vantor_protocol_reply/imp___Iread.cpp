// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___Iread.h"

namespace Image::Nvantor_protocol_reply::Read {

Cvantor_protocol_reply::Cvantor_protocol_reply(const Imp::Cvantor_protocol_reply* node) : imp(node) {}

void Cvantor_protocol_reply::switchOn_status(const std::function<void(Cfailure)>& on_failure,
                                             const std::function<void(Csuccess)>& on_success,
                                             const std::function<void(Cupgrade)>& on_upgrade) const {
  if (!imp->isset_status) return;
  switch (imp->state_status) {
    case Imp::Cvantor_protocol_reply::E_status::___failure:
      on_failure(Cfailure(imp->_status.p_failure));
      break;
    case Imp::Cvantor_protocol_reply::E_status::___success:
      on_success(Csuccess(imp->_status.p_success));
      break;
    case Imp::Cvantor_protocol_reply::E_status::___upgrade:
      on_upgrade(Cupgrade(imp->_status.p_upgrade));
      break;
  }
}

Cfailure Cvantor_protocol_reply::to_failure__status() const {
  if (!imp->isset_status || imp->state_status != Imp::Cvantor_protocol_reply::E_status::___failure) {
    message_support::fail_invalid_cast();
  }
  return Cfailure(imp->_status.p_failure);
}

Csuccess Cvantor_protocol_reply::to_success__status() const {
  if (!imp->isset_status || imp->state_status != Imp::Cvantor_protocol_reply::E_status::___success) {
    message_support::fail_invalid_cast();
  }
  return Csuccess(imp->_status.p_success);
}

Cupgrade Cvantor_protocol_reply::to_upgrade__status() const {
  if (!imp->isset_status || imp->state_status != Imp::Cvantor_protocol_reply::E_status::___upgrade) {
    message_support::fail_invalid_cast();
  }
  return Cupgrade(imp->_status.p_upgrade);
}

Cfailure::Cfailure(const Imp::Cfailure* node) : imp(node) {}

Cvantor_protocol_reply Cfailure::getParent() const { return Cvantor_protocol_reply(imp->parent); }

const char* Cfailure::get_reason() const { return imp->_reason.get_unmanaged_string(); }

Csuccess::Csuccess(const Imp::Csuccess* node) : imp(node) {}

Cvantor_protocol_reply Csuccess::getParent() const { return Cvantor_protocol_reply(imp->parent); }

void Csuccess::switchOn_type(const std::function<void(Cdata)>& on_data,
                             const std::function<void(Cempty)>& on_empty) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Csuccess::E_type::___data:
      on_data(Cdata(imp->_type.p_data));
      break;
    case Imp::Csuccess::E_type::___empty:
      on_empty(Cempty(imp->_type.p_empty));
      break;
  }
}

Cdata Csuccess::to_data__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Csuccess::E_type::___data) {
    message_support::fail_invalid_cast();
  }
  return Cdata(imp->_type.p_data);
}

Cempty Csuccess::to_empty__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Csuccess::E_type::___empty) {
    message_support::fail_invalid_cast();
  }
  return Cempty(imp->_type.p_empty);
}

Cdata::Cdata(const Imp::Cdata* node) : imp(node) {}

Csuccess Cdata::getParent() const { return Csuccess(imp->parent); }

void Cdata::iterate_stack_names(const std::function<void(Cstack_names)>& visit) const {
  for (const auto& entry : imp->_stack_names) visit(Cstack_names(entry.second.get()));
}

Cstack_names::Cstack_names(const Imp::Cstack_names* node) : imp(node) {}

Cdata Cstack_names::getParent() const { return Cdata(imp->parent); }

const char* Cstack_names::getKey() const { return imp->key.get_unmanaged_string(); }

Cempty::Cempty(const Imp::Cempty* node) : imp(node) {}

Csuccess Cempty::getParent() const { return Csuccess(imp->parent); }

Cupgrade::Cupgrade(const Imp::Cupgrade* node) : imp(node) {}

Cvantor_protocol_reply Cupgrade::getParent() const { return Cvantor_protocol_reply(imp->parent); }

}  // namespace Image::Nvantor_protocol_reply::Read
