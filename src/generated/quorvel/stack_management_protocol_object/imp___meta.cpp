// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___meta.h"

namespace Quorvel::Nstack_management_protocol_object::Meta {

namespace {

void finalize(Imp::Cstack_management_protocol_object* node);
void finalize(Imp::Cend_of_objects* node);
void finalize(Imp::Cinfo* node);
void finalize(Imp::Clisting* node);
void finalize(Imp::Csystems* node);
void finalize(Imp::Clog_record* node);
void finalize(Imp::Cerror* node);
void finalize(Imp::Csystem__channel* node);
void finalize(Imp::Ctext* node);
void finalize(Imp::Crename* node);
void finalize(Imp::Cstatus* node);
void finalize(Imp::Cjob* node);
void finalize(Imp::Cbuiltin* node);
void finalize(Imp::Clinked* node);
void finalize(Imp::Cno* node);
void finalize(Imp::Cyes* node);
void finalize(Imp::Cnone* node);
void finalize(Imp::Crunning__state__job* node);
void finalize(Imp::Cstarting* node);
void finalize(Imp::Cstopped* node);
void finalize(Imp::Cproxy* node);
void finalize(Imp::Cscheduler* node);
void finalize(Imp::Csystem__type* node);
void finalize(Imp::Cstack* node);
void finalize(Imp::Cidle* node);
void finalize(Imp::Crunning__state__stack* node);
void finalize(Imp::Cshutdown* node);
void finalize(Imp::Cstopping* node);
void finalize(Imp::Cobject* node);

void finalize(Imp::Cstack_management_protocol_object* node) {
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Cstack_management_protocol_object::E_type::___end_of_objects:
        finalize(node->_type.p_end_of_objects);
        break;
      case Imp::Cstack_management_protocol_object::E_type::___info:
        finalize(node->_type.p_info);
        break;
      case Imp::Cstack_management_protocol_object::E_type::___object:
        finalize(node->_type.p_object);
        break;
    }
  }
}

void finalize(Imp::Cend_of_objects*) {}

void finalize(Imp::Cinfo* node) {
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Cinfo::E_type::___listing:
        finalize(node->_type.p_listing);
        break;
      case Imp::Cinfo::E_type::___log_record:
        finalize(node->_type.p_log_record);
        break;
      case Imp::Cinfo::E_type::___rename:
        finalize(node->_type.p_rename);
        break;
      case Imp::Cinfo::E_type::___status:
        finalize(node->_type.p_status);
        break;
    }
  }
}

void finalize(Imp::Clisting* node) {
  for (const auto& entry : node->_systems) finalize(entry.second.get());
}

void finalize(Imp::Csystems*) {}

void finalize(Imp::Clog_record* node) {
  if (node->isset_channel) {
    switch (node->state_channel) {
      case Imp::Clog_record::E_channel::___error:
        finalize(node->_channel.p_error);
        break;
      case Imp::Clog_record::E_channel::___system:
        finalize(node->_channel.p_system);
        break;
      case Imp::Clog_record::E_channel::___text:
        finalize(node->_channel.p_text);
        break;
    }
  }
}

void finalize(Imp::Cerror*) {}

void finalize(Imp::Csystem__channel*) {}

void finalize(Imp::Ctext*) {}

void finalize(Imp::Crename*) {}

void finalize(Imp::Cstatus* node) {
  if (node->isset_source) {
    switch (node->state_source) {
      case Imp::Cstatus::E_source::___job:
        finalize(node->_source.p_job);
        break;
      case Imp::Cstatus::E_source::___stack:
        finalize(node->_source.p_stack);
        break;
    }
  }
}

void finalize(Imp::Cjob* node) {
  if (node->isset_runtime) {
    switch (node->state_runtime) {
      case Imp::Cjob::E_runtime::___builtin:
        finalize(node->_runtime.p_builtin);
        break;
      case Imp::Cjob::E_runtime::___linked:
        finalize(node->_runtime.p_linked);
        break;
      case Imp::Cjob::E_runtime::___none:
        finalize(node->_runtime.p_none);
        break;
    }
  }
  if (node->isset_state) {
    switch (node->state_state) {
      case Imp::Cjob::E_state::___running:
        finalize(node->_state.p_running);
        break;
      case Imp::Cjob::E_state::___starting:
        finalize(node->_state.p_starting);
        break;
      case Imp::Cjob::E_state::___stopped:
        finalize(node->_state.p_stopped);
        break;
    }
  }
  if (node->isset_type) {
    switch (node->state_type) {
      case Imp::Cjob::E_type::___proxy:
        finalize(node->_type.p_proxy);
        break;
      case Imp::Cjob::E_type::___scheduler:
        finalize(node->_type.p_scheduler);
        break;
      case Imp::Cjob::E_type::___system:
        finalize(node->_type.p_system);
        break;
    }
  }
}

void finalize(Imp::Cbuiltin*) {}

void finalize(Imp::Clinked* node) {
  if (node->isset_outdated) {
    switch (node->state_outdated) {
      case Imp::Clinked::E_outdated::___no:
        finalize(node->_outdated.p_no);
        break;
      case Imp::Clinked::E_outdated::___yes:
        finalize(node->_outdated.p_yes);
        break;
    }
  }
}

void finalize(Imp::Cno*) {}

void finalize(Imp::Cyes*) {}

void finalize(Imp::Cnone*) {}

void finalize(Imp::Crunning__state__job*) {}

void finalize(Imp::Cstarting*) {}

void finalize(Imp::Cstopped*) {}

void finalize(Imp::Cproxy*) {}

void finalize(Imp::Cscheduler*) {}

void finalize(Imp::Csystem__type*) {}

void finalize(Imp::Cstack* node) {
  if (node->isset_state) {
    switch (node->state_state) {
      case Imp::Cstack::E_state::___idle:
        finalize(node->_state.p_idle);
        break;
      case Imp::Cstack::E_state::___running:
        finalize(node->_state.p_running);
        break;
      case Imp::Cstack::E_state::___shutdown:
        finalize(node->_state.p_shutdown);
        break;
      case Imp::Cstack::E_state::___stopping:
        finalize(node->_state.p_stopping);
        break;
    }
  }
}

void finalize(Imp::Cidle*) {}

void finalize(Imp::Crunning__state__stack*) {}

void finalize(Imp::Cshutdown*) {}

void finalize(Imp::Cstopping*) {}

void finalize(Imp::Cobject*) {}

}  // namespace

void resolve(Imp::Cstack_management_protocol_object* root) { finalize(root); }

}  // namespace Quorvel::Nstack_management_protocol_object::Meta
