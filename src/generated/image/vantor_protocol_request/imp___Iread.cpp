// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___Iread.h"

namespace Image::Nvantor_protocol_request::Read {

Cvantor_protocol_request::Cvantor_protocol_request(const Imp::Cvantor_protocol_request* node) : imp(node) {}

void Cvantor_protocol_request::switchOn_type(const std::function<void(Cdelete)>& on_delete,
                                             const std::function<void(Clist)>& on_list,
                                             const std::function<void(Crename)>& on_rename,
                                             const std::function<void(Cselect)>& on_select,
                                             const std::function<void(Cupload)>& on_upload) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Cvantor_protocol_request::E_type::___delete:
      on_delete(Cdelete(imp->_type.p_delete));
      break;
    case Imp::Cvantor_protocol_request::E_type::___list:
      on_list(Clist(imp->_type.p_list));
      break;
    case Imp::Cvantor_protocol_request::E_type::___rename:
      on_rename(Crename(imp->_type.p_rename));
      break;
    case Imp::Cvantor_protocol_request::E_type::___select:
      on_select(Cselect(imp->_type.p_select));
      break;
    case Imp::Cvantor_protocol_request::E_type::___upload:
      on_upload(Cupload(imp->_type.p_upload));
      break;
  }
}

Cdelete Cvantor_protocol_request::to_delete__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cvantor_protocol_request::E_type::___delete) {
    message_support::fail_invalid_cast();
  }
  return Cdelete(imp->_type.p_delete);
}

Clist Cvantor_protocol_request::to_list__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cvantor_protocol_request::E_type::___list) {
    message_support::fail_invalid_cast();
  }
  return Clist(imp->_type.p_list);
}

Crename Cvantor_protocol_request::to_rename__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cvantor_protocol_request::E_type::___rename) {
    message_support::fail_invalid_cast();
  }
  return Crename(imp->_type.p_rename);
}

Cselect Cvantor_protocol_request::to_select__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cvantor_protocol_request::E_type::___select) {
    message_support::fail_invalid_cast();
  }
  return Cselect(imp->_type.p_select);
}

Cupload Cvantor_protocol_request::to_upload__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cvantor_protocol_request::E_type::___upload) {
    message_support::fail_invalid_cast();
  }
  return Cupload(imp->_type.p_upload);
}

Cdelete::Cdelete(const Imp::Cdelete* node) : imp(node) {}

Cvantor_protocol_request Cdelete::getParent() const { return Cvantor_protocol_request(imp->parent); }

const char* Cdelete::get_stack_name() const { return imp->_stack_name.get_unmanaged_string(); }

Clist::Clist(const Imp::Clist* node) : imp(node) {}

Cvantor_protocol_request Clist::getParent() const { return Cvantor_protocol_request(imp->parent); }

Crename::Crename(const Imp::Crename* node) : imp(node) {}

Cvantor_protocol_request Crename::getParent() const { return Cvantor_protocol_request(imp->parent); }

const char* Crename::get_new_name() const { return imp->_new_name.get_unmanaged_string(); }

const char* Crename::get_old_name() const { return imp->_old_name.get_unmanaged_string(); }

Cselect::Cselect(const Imp::Cselect* node) : imp(node) {}

Cvantor_protocol_request Cselect::getParent() const { return Cvantor_protocol_request(imp->parent); }

const char* Cselect::get_stack_name() const { return imp->_stack_name.get_unmanaged_string(); }

Cupload::Cupload(const Imp::Cupload* node) : imp(node) {}

Cvantor_protocol_request Cupload::getParent() const { return Cvantor_protocol_request(imp->parent); }

uint64_t Cupload::get_image_size() const { return imp->_image_size; }

const char* Cupload::get_stack_name() const { return imp->_stack_name.get_unmanaged_string(); }

}  // namespace Image::Nvantor_protocol_request::Read
