// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___meta.h"

namespace Image::Nvantor_protocol_request::Meta {

namespace {

void finalize(Imp::Cvantor_protocol_request* node);
void finalize(Imp::Cdelete* node);
void finalize(Imp::Clist* node);
void finalize(Imp::Crename* node);
void finalize(Imp::Cselect* node);
void finalize(Imp::Cupload* node);

void finalize(Imp::Cvantor_protocol_request* node) {
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Cvantor_protocol_request::E_type::___delete:
        finalize(node->_type.p_delete);
        break;
      case Imp::Cvantor_protocol_request::E_type::___list:
        finalize(node->_type.p_list);
        break;
      case Imp::Cvantor_protocol_request::E_type::___rename:
        finalize(node->_type.p_rename);
        break;
      case Imp::Cvantor_protocol_request::E_type::___select:
        finalize(node->_type.p_select);
        break;
      case Imp::Cvantor_protocol_request::E_type::___upload:
        finalize(node->_type.p_upload);
        break;
    }
  }
}

void finalize(Imp::Cdelete*) {}

void finalize(Imp::Clist*) {}

void finalize(Imp::Crename*) {}

void finalize(Imp::Cselect*) {}

void finalize(Imp::Cupload*) {}

}  // namespace

void resolve(Imp::Cvantor_protocol_request* root) { finalize(root); }

}  // namespace Image::Nvantor_protocol_request::Meta
