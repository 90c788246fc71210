// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___meta.h"

namespace Quorvel::Nstack_management_protocol_command::Meta {

namespace {

void finalize(Imp::Cstack_management_protocol_command* node);
void finalize(Imp::Cinstance_download* node);
void finalize(Imp::Cread_log* node);
void finalize(Imp::Crestart* node);
void finalize(Imp::Crunenv_update* node);
void finalize(Imp::Cstart* node);
void finalize(Imp::Cstop* node);
void finalize(Imp::Cupgrade* node);

void finalize(Imp::Cstack_management_protocol_command* node) {
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Cstack_management_protocol_command::E_type::___instance_download:
        finalize(node->_type.p_instance_download);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___read_log:
        finalize(node->_type.p_read_log);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___restart:
        finalize(node->_type.p_restart);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___runenv_update:
        finalize(node->_type.p_runenv_update);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___start:
        finalize(node->_type.p_start);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___stop:
        finalize(node->_type.p_stop);
        break;
      case Imp::Cstack_management_protocol_command::E_type::___upgrade:
        finalize(node->_type.p_upgrade);
        break;
    }
  }
}

void finalize(Imp::Cinstance_download*) {}

void finalize(Imp::Cread_log*) {}

void finalize(Imp::Crestart*) {}

void finalize(Imp::Crunenv_update*) {}

void finalize(Imp::Cstart*) {}

void finalize(Imp::Cstop*) {}

void finalize(Imp::Cupgrade*) {}

}  // namespace

void resolve(Imp::Cstack_management_protocol_command* root) { finalize(root); }

}  // namespace Quorvel::Nstack_management_protocol_command::Meta
