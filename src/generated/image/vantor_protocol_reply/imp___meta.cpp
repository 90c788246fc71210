// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___meta.h"

namespace Image::Nvantor_protocol_reply::Meta {

namespace {

void finalize(Imp::Cvantor_protocol_reply* node);
void finalize(Imp::Cfailure* node);
void finalize(Imp::Csuccess* node);
void finalize(Imp::Cdata* node);
void finalize(Imp::Cstack_names* node);
void finalize(Imp::Cempty* node);
void finalize(Imp::Cupgrade* node);

void finalize(Imp::Cvantor_protocol_reply* node) {
  if (node->isset_status) {
    switch (node->state_status) {
      case Imp::Cvantor_protocol_reply::E_status::___failure:
        finalize(node->_status.p_failure);
        break;
      case Imp::Cvantor_protocol_reply::E_status::___success:
        finalize(node->_status.p_success);
        break;
      case Imp::Cvantor_protocol_reply::E_status::___upgrade:
        finalize(node->_status.p_upgrade);
        break;
    }
  }
}

void finalize(Imp::Cfailure*) {}

void finalize(Imp::Csuccess* node) {
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Csuccess::E_type::___data:
        finalize(node->_type.p_data);
        break;
      case Imp::Csuccess::E_type::___empty:
        finalize(node->_type.p_empty);
        break;
    }
  }
}

void finalize(Imp::Cdata* node) {
  for (const auto& entry : node->_stack_names) finalize(entry.second.get());
}

void finalize(Imp::Cstack_names*) {}

void finalize(Imp::Cempty*) {}

void finalize(Imp::Cupgrade*) {}

}  // namespace

void resolve(Imp::Cvantor_protocol_reply* root) { finalize(root); }

}  // namespace Image::Nvantor_protocol_reply::Meta
