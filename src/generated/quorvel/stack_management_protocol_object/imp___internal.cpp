// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_object::Imp {

Cstack_management_protocol_object::Cstack_management_protocol_object()
    : write_handles(0), parent(this), isset_type(false), state_type(), _type() {}

Cstack_management_protocol_object::~Cstack_management_protocol_object() {
  if (isset_type) {
    switch (state_type) {
      case E_type::___end_of_objects:
        delete _type.p_end_of_objects;
        break;
      case E_type::___info:
        delete _type.p_info;
        break;
      case E_type::___object:
        delete _type.p_object;
        break;
    }
  }
}

void Cstack_management_protocol_object::arepropsset() const {
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Cstack_management_protocol_object::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstack_management_protocol_object");
  if (isset_type) {
    switch (state_type) {
      case E_type::___end_of_objects:
        _type.p_end_of_objects->iswriteclosed();
        break;
      case E_type::___info:
        _type.p_info->iswriteclosed();
        break;
      case E_type::___object:
        _type.p_object->iswriteclosed();
        break;
    }
  }
}

Cend_of_objects::Cend_of_objects(Cstack_management_protocol_object* holder)
    : write_handles(0), parent(holder) {}

Cend_of_objects::~Cend_of_objects() = default;

void Cend_of_objects::arepropsset() const {}

void Cend_of_objects::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cend_of_objects");
}

Cinfo::Cinfo(Cstack_management_protocol_object* holder)
    : write_handles(0), parent(holder), isset_type(false), state_type(), _type() {}

Cinfo::~Cinfo() {
  if (isset_type) {
    switch (state_type) {
      case E_type::___listing:
        delete _type.p_listing;
        break;
      case E_type::___log_record:
        delete _type.p_log_record;
        break;
      case E_type::___rename:
        delete _type.p_rename;
        break;
      case E_type::___status:
        delete _type.p_status;
        break;
    }
  }
}

void Cinfo::arepropsset() const {
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Cinfo::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cinfo");
  if (isset_type) {
    switch (state_type) {
      case E_type::___listing:
        _type.p_listing->iswriteclosed();
        break;
      case E_type::___log_record:
        _type.p_log_record->iswriteclosed();
        break;
      case E_type::___rename:
        _type.p_rename->iswriteclosed();
        break;
      case E_type::___status:
        _type.p_status->iswriteclosed();
        break;
    }
  }
}

Clisting::Clisting(Cinfo* holder)
    : write_handles(0), parent(holder), _systems() {}

Clisting::~Clisting() = default;

void Clisting::arepropsset() const {}

void Clisting::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Clisting");
  for (const auto& entry : _systems) entry.second->iswriteclosed();
}

const Csystems* Clisting::_systems_findEntry(const char* key) const {
  return message_support::find_entry(_systems, key, "systems");
}

void Clisting::_systems_iterate(const std::function<void(const char* key, Csystems* entry)>& visit) {
  for (const auto& entry : _systems) visit(entry.first, entry.second.get());
}

Csystems::Csystems(Clisting* holder)
    : write_handles(0), key(), parent(holder) {}

Csystems::~Csystems() = default;

void Csystems::arepropsset() const {}

void Csystems::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Csystems");
}

Clog_record::Clog_record(Cinfo* holder)
    : write_handles(0),
      parent(holder),
      isset_channel(false),
      state_channel(),
      _channel(),
      isset_time(false),
      _time(0),
      isset_value(false),
      _value() {}

Clog_record::~Clog_record() {
  if (isset_channel) {
    switch (state_channel) {
      case E_channel::___error:
        delete _channel.p_error;
        break;
      case E_channel::___system:
        delete _channel.p_system;
        break;
      case E_channel::___text:
        delete _channel.p_text;
        break;
    }
  }
}

void Clog_record::arepropsset() const {
  if (!isset_channel) message_support::not_assigned<DebugPropertyValidationException>("channel");
  if (!isset_time) message_support::not_assigned<DebugPropertyValidationException>("time");
  if (!isset_value) message_support::not_assigned<DebugPropertyValidationException>("value");
}

void Clog_record::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Clog_record");
  if (isset_channel) {
    switch (state_channel) {
      case E_channel::___error:
        _channel.p_error->iswriteclosed();
        break;
      case E_channel::___system:
        _channel.p_system->iswriteclosed();
        break;
      case E_channel::___text:
        _channel.p_text->iswriteclosed();
        break;
    }
  }
}

Cerror::Cerror(Clog_record* holder)
    : write_handles(0), parent(holder) {}

Cerror::~Cerror() = default;

void Cerror::arepropsset() const {}

void Cerror::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cerror");
}

Csystem__channel::Csystem__channel(Clog_record* holder)
    : write_handles(0), parent(holder) {}

Csystem__channel::~Csystem__channel() = default;

void Csystem__channel::arepropsset() const {}

void Csystem__channel::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Csystem__channel");
}

Ctext::Ctext(Clog_record* holder)
    : write_handles(0), parent(holder) {}

Ctext::~Ctext() = default;

void Ctext::arepropsset() const {}

void Ctext::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Ctext");
}

Crename::Crename(Cinfo* holder)
    : write_handles(0), parent(holder), isset_name(false), _name() {}

Crename::~Crename() = default;

void Crename::arepropsset() const {
  if (!isset_name) message_support::not_assigned<DebugPropertyValidationException>("name");
}

void Crename::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crename");
}

Cstatus::Cstatus(Cinfo* holder)
    : write_handles(0), parent(holder), isset_source(false), state_source(), _source() {}

Cstatus::~Cstatus() {
  if (isset_source) {
    switch (state_source) {
      case E_source::___job:
        delete _source.p_job;
        break;
      case E_source::___stack:
        delete _source.p_stack;
        break;
    }
  }
}

void Cstatus::arepropsset() const {
  if (!isset_source) message_support::not_assigned<DebugPropertyValidationException>("source");
}

void Cstatus::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstatus");
  if (isset_source) {
    switch (state_source) {
      case E_source::___job:
        _source.p_job->iswriteclosed();
        break;
      case E_source::___stack:
        _source.p_stack->iswriteclosed();
        break;
    }
  }
}

Cjob::Cjob(Cstatus* holder)
    : write_handles(0),
      parent(holder),
      isset_runtime(false),
      state_runtime(),
      _runtime(),
      isset_state(false),
      state_state(),
      _state(),
      isset_type(false),
      state_type(),
      _type() {}

Cjob::~Cjob() {
  if (isset_runtime) {
    switch (state_runtime) {
      case E_runtime::___builtin:
        delete _runtime.p_builtin;
        break;
      case E_runtime::___linked:
        delete _runtime.p_linked;
        break;
      case E_runtime::___none:
        delete _runtime.p_none;
        break;
    }
  }
  if (isset_state) {
    switch (state_state) {
      case E_state::___running:
        delete _state.p_running;
        break;
      case E_state::___starting:
        delete _state.p_starting;
        break;
      case E_state::___stopped:
        delete _state.p_stopped;
        break;
    }
  }
  if (isset_type) {
    switch (state_type) {
      case E_type::___proxy:
        delete _type.p_proxy;
        break;
      case E_type::___scheduler:
        delete _type.p_scheduler;
        break;
      case E_type::___system:
        delete _type.p_system;
        break;
    }
  }
}

void Cjob::arepropsset() const {
  if (!isset_runtime) message_support::not_assigned<DebugPropertyValidationException>("runtime");
  if (!isset_state) message_support::not_assigned<DebugPropertyValidationException>("state");
  if (!isset_type) message_support::not_assigned<DebugPropertyValidationException>("type");
}

void Cjob::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cjob");
  if (isset_runtime) {
    switch (state_runtime) {
      case E_runtime::___builtin:
        _runtime.p_builtin->iswriteclosed();
        break;
      case E_runtime::___linked:
        _runtime.p_linked->iswriteclosed();
        break;
      case E_runtime::___none:
        _runtime.p_none->iswriteclosed();
        break;
    }
  }
  if (isset_state) {
    switch (state_state) {
      case E_state::___running:
        _state.p_running->iswriteclosed();
        break;
      case E_state::___starting:
        _state.p_starting->iswriteclosed();
        break;
      case E_state::___stopped:
        _state.p_stopped->iswriteclosed();
        break;
    }
  }
  if (isset_type) {
    switch (state_type) {
      case E_type::___proxy:
        _type.p_proxy->iswriteclosed();
        break;
      case E_type::___scheduler:
        _type.p_scheduler->iswriteclosed();
        break;
      case E_type::___system:
        _type.p_system->iswriteclosed();
        break;
    }
  }
}

Cbuiltin::Cbuiltin(Cjob* holder)
    : write_handles(0), parent(holder) {}

Cbuiltin::~Cbuiltin() = default;

void Cbuiltin::arepropsset() const {}

void Cbuiltin::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cbuiltin");
}

Clinked::Clinked(Cjob* holder)
    : write_handles(0),
      parent(holder),
      isset_outdated(false),
      state_outdated(),
      _outdated(),
      isset_version(false),
      _version() {}

Clinked::~Clinked() {
  if (isset_outdated) {
    switch (state_outdated) {
      case E_outdated::___no:
        delete _outdated.p_no;
        break;
      case E_outdated::___yes:
        delete _outdated.p_yes;
        break;
    }
  }
}

void Clinked::arepropsset() const {
  if (!isset_outdated) message_support::not_assigned<DebugPropertyValidationException>("outdated");
  if (!isset_version) message_support::not_assigned<DebugPropertyValidationException>("version");
}

void Clinked::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Clinked");
  if (isset_outdated) {
    switch (state_outdated) {
      case E_outdated::___no:
        _outdated.p_no->iswriteclosed();
        break;
      case E_outdated::___yes:
        _outdated.p_yes->iswriteclosed();
        break;
    }
  }
}

Cno::Cno(Clinked* holder)
    : write_handles(0), parent(holder) {}

Cno::~Cno() = default;

void Cno::arepropsset() const {}

void Cno::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cno");
}

Cyes::Cyes(Clinked* holder)
    : write_handles(0), parent(holder) {}

Cyes::~Cyes() = default;

void Cyes::arepropsset() const {}

void Cyes::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cyes");
}

Cnone::Cnone(Cjob* holder)
    : write_handles(0), parent(holder) {}

Cnone::~Cnone() = default;

void Cnone::arepropsset() const {}

void Cnone::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cnone");
}

Crunning__state__job::Crunning__state__job(Cjob* holder)
    : write_handles(0), parent(holder) {}

Crunning__state__job::~Crunning__state__job() = default;

void Crunning__state__job::arepropsset() const {}

void Crunning__state__job::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crunning__state__job");
}

Cstarting::Cstarting(Cjob* holder)
    : write_handles(0), parent(holder) {}

Cstarting::~Cstarting() = default;

void Cstarting::arepropsset() const {}

void Cstarting::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstarting");
}

Cstopped::Cstopped(Cjob* holder)
    : write_handles(0), parent(holder) {}

Cstopped::~Cstopped() = default;

void Cstopped::arepropsset() const {}

void Cstopped::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstopped");
}

Cproxy::Cproxy(Cjob* holder)
    : write_handles(0), parent(holder), isset_name(false), _name() {}

Cproxy::~Cproxy() = default;

void Cproxy::arepropsset() const {
  if (!isset_name) message_support::not_assigned<DebugPropertyValidationException>("name");
}

void Cproxy::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cproxy");
}

Cscheduler::Cscheduler(Cjob* holder)
    : write_handles(0), parent(holder) {}

Cscheduler::~Cscheduler() = default;

void Cscheduler::arepropsset() const {}

void Cscheduler::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cscheduler");
}

Csystem__type::Csystem__type(Cjob* holder)
    : write_handles(0), parent(holder), isset_name(false), _name() {}

Csystem__type::~Csystem__type() = default;

void Csystem__type::arepropsset() const {
  if (!isset_name) message_support::not_assigned<DebugPropertyValidationException>("name");
}

void Csystem__type::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Csystem__type");
}

Cstack::Cstack(Cstatus* holder)
    : write_handles(0), parent(holder), isset_state(false), state_state(), _state() {}

Cstack::~Cstack() {
  if (isset_state) {
    switch (state_state) {
      case E_state::___idle:
        delete _state.p_idle;
        break;
      case E_state::___running:
        delete _state.p_running;
        break;
      case E_state::___shutdown:
        delete _state.p_shutdown;
        break;
      case E_state::___stopping:
        delete _state.p_stopping;
        break;
    }
  }
}

void Cstack::arepropsset() const {
  if (!isset_state) message_support::not_assigned<DebugPropertyValidationException>("state");
}

void Cstack::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstack");
  if (isset_state) {
    switch (state_state) {
      case E_state::___idle:
        _state.p_idle->iswriteclosed();
        break;
      case E_state::___running:
        _state.p_running->iswriteclosed();
        break;
      case E_state::___shutdown:
        _state.p_shutdown->iswriteclosed();
        break;
      case E_state::___stopping:
        _state.p_stopping->iswriteclosed();
        break;
    }
  }
}

Cidle::Cidle(Cstack* holder)
    : write_handles(0), parent(holder) {}

Cidle::~Cidle() = default;

void Cidle::arepropsset() const {}

void Cidle::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cidle");
}

Crunning__state__stack::Crunning__state__stack(Cstack* holder)
    : write_handles(0), parent(holder) {}

Crunning__state__stack::~Crunning__state__stack() = default;

void Crunning__state__stack::arepropsset() const {}

void Crunning__state__stack::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Crunning__state__stack");
}

Cshutdown::Cshutdown(Cstack* holder)
    : write_handles(0), parent(holder) {}

Cshutdown::~Cshutdown() = default;

void Cshutdown::arepropsset() const {}

void Cshutdown::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cshutdown");
}

Cstopping::Cstopping(Cstack* holder)
    : write_handles(0), parent(holder) {}

Cstopping::~Cstopping() = default;

void Cstopping::arepropsset() const {}

void Cstopping::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cstopping");
}

Cobject::Cobject(Cstack_management_protocol_object* holder)
    : write_handles(0), parent(holder), isset_name(false), _name(), isset_size(false), _size(0) {}

Cobject::~Cobject() = default;

void Cobject::arepropsset() const {
  if (!isset_name) message_support::not_assigned<DebugPropertyValidationException>("name");
  if (!isset_size) message_support::not_assigned<DebugPropertyValidationException>("size");
}

void Cobject::iswriteclosed() const {
  message_support::check_write_closed<DebugPropertyValidationException>(write_handles, "Cobject");
}

}  // namespace Quorvel::Nstack_management_protocol_object::Imp
