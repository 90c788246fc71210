// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___Iread.h"

namespace Quorvel::Nstack_management_protocol_object::Read {

Cstack_management_protocol_object::Cstack_management_protocol_object(const Imp::Cstack_management_protocol_object* node) : imp(node) {}

void Cstack_management_protocol_object::switchOn_type(const std::function<void(Cend_of_objects)>& on_end_of_objects,
                                                      const std::function<void(Cinfo)>& on_info,
                                                      const std::function<void(Cobject)>& on_object) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Cstack_management_protocol_object::E_type::___end_of_objects:
      on_end_of_objects(Cend_of_objects(imp->_type.p_end_of_objects));
      break;
    case Imp::Cstack_management_protocol_object::E_type::___info:
      on_info(Cinfo(imp->_type.p_info));
      break;
    case Imp::Cstack_management_protocol_object::E_type::___object:
      on_object(Cobject(imp->_type.p_object));
      break;
  }
}

Cend_of_objects Cstack_management_protocol_object::to_end_of_objects__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_object::E_type::___end_of_objects) {
    message_support::fail_invalid_cast();
  }
  return Cend_of_objects(imp->_type.p_end_of_objects);
}

Cinfo Cstack_management_protocol_object::to_info__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_object::E_type::___info) {
    message_support::fail_invalid_cast();
  }
  return Cinfo(imp->_type.p_info);
}

Cobject Cstack_management_protocol_object::to_object__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cstack_management_protocol_object::E_type::___object) {
    message_support::fail_invalid_cast();
  }
  return Cobject(imp->_type.p_object);
}

Cend_of_objects::Cend_of_objects(const Imp::Cend_of_objects* node) : imp(node) {}

Cstack_management_protocol_object Cend_of_objects::getParent() const { return Cstack_management_protocol_object(imp->parent); }

Cinfo::Cinfo(const Imp::Cinfo* node) : imp(node) {}

Cstack_management_protocol_object Cinfo::getParent() const { return Cstack_management_protocol_object(imp->parent); }

void Cinfo::switchOn_type(const std::function<void(Clisting)>& on_listing,
                          const std::function<void(Clog_record)>& on_log_record,
                          const std::function<void(Crename)>& on_rename,
                          const std::function<void(Cstatus)>& on_status) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Cinfo::E_type::___listing:
      on_listing(Clisting(imp->_type.p_listing));
      break;
    case Imp::Cinfo::E_type::___log_record:
      on_log_record(Clog_record(imp->_type.p_log_record));
      break;
    case Imp::Cinfo::E_type::___rename:
      on_rename(Crename(imp->_type.p_rename));
      break;
    case Imp::Cinfo::E_type::___status:
      on_status(Cstatus(imp->_type.p_status));
      break;
  }
}

Clisting Cinfo::to_listing__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cinfo::E_type::___listing) {
    message_support::fail_invalid_cast();
  }
  return Clisting(imp->_type.p_listing);
}

Clog_record Cinfo::to_log_record__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cinfo::E_type::___log_record) {
    message_support::fail_invalid_cast();
  }
  return Clog_record(imp->_type.p_log_record);
}

Crename Cinfo::to_rename__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cinfo::E_type::___rename) {
    message_support::fail_invalid_cast();
  }
  return Crename(imp->_type.p_rename);
}

Cstatus Cinfo::to_status__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cinfo::E_type::___status) {
    message_support::fail_invalid_cast();
  }
  return Cstatus(imp->_type.p_status);
}

Clisting::Clisting(const Imp::Clisting* node) : imp(node) {}

Cinfo Clisting::getParent() const { return Cinfo(imp->parent); }

void Clisting::iterate_systems(const std::function<void(Csystems)>& visit) const {
  for (const auto& entry : imp->_systems) visit(Csystems(entry.second.get()));
}

Csystems::Csystems(const Imp::Csystems* node) : imp(node) {}

Clisting Csystems::getParent() const { return Clisting(imp->parent); }

const char* Csystems::getKey() const { return imp->key.get_unmanaged_string(); }

Clog_record::Clog_record(const Imp::Clog_record* node) : imp(node) {}

Cinfo Clog_record::getParent() const { return Cinfo(imp->parent); }

int64_t Clog_record::get_time() const { return imp->_time; }

const char* Clog_record::get_value() const { return imp->_value.get_unmanaged_string(); }

void Clog_record::switchOn_channel(const std::function<void(Cerror)>& on_error,
                                   const std::function<void(Csystem__channel)>& on_system,
                                   const std::function<void(Ctext)>& on_text) const {
  if (!imp->isset_channel) return;
  switch (imp->state_channel) {
    case Imp::Clog_record::E_channel::___error:
      on_error(Cerror(imp->_channel.p_error));
      break;
    case Imp::Clog_record::E_channel::___system:
      on_system(Csystem__channel(imp->_channel.p_system));
      break;
    case Imp::Clog_record::E_channel::___text:
      on_text(Ctext(imp->_channel.p_text));
      break;
  }
}

Cerror Clog_record::to_error__channel() const {
  if (!imp->isset_channel || imp->state_channel != Imp::Clog_record::E_channel::___error) {
    message_support::fail_invalid_cast();
  }
  return Cerror(imp->_channel.p_error);
}

Csystem__channel Clog_record::to_system__channel() const {
  if (!imp->isset_channel || imp->state_channel != Imp::Clog_record::E_channel::___system) {
    message_support::fail_invalid_cast();
  }
  return Csystem__channel(imp->_channel.p_system);
}

Ctext Clog_record::to_text__channel() const {
  if (!imp->isset_channel || imp->state_channel != Imp::Clog_record::E_channel::___text) {
    message_support::fail_invalid_cast();
  }
  return Ctext(imp->_channel.p_text);
}

Cerror::Cerror(const Imp::Cerror* node) : imp(node) {}

Clog_record Cerror::getParent() const { return Clog_record(imp->parent); }

Csystem__channel::Csystem__channel(const Imp::Csystem__channel* node) : imp(node) {}

Clog_record Csystem__channel::getParent() const { return Clog_record(imp->parent); }

Ctext::Ctext(const Imp::Ctext* node) : imp(node) {}

Clog_record Ctext::getParent() const { return Clog_record(imp->parent); }

Crename::Crename(const Imp::Crename* node) : imp(node) {}

Cinfo Crename::getParent() const { return Cinfo(imp->parent); }

const char* Crename::get_name() const { return imp->_name.get_unmanaged_string(); }

Cstatus::Cstatus(const Imp::Cstatus* node) : imp(node) {}

Cinfo Cstatus::getParent() const { return Cinfo(imp->parent); }

void Cstatus::switchOn_source(const std::function<void(Cjob)>& on_job,
                              const std::function<void(Cstack)>& on_stack) const {
  if (!imp->isset_source) return;
  switch (imp->state_source) {
    case Imp::Cstatus::E_source::___job:
      on_job(Cjob(imp->_source.p_job));
      break;
    case Imp::Cstatus::E_source::___stack:
      on_stack(Cstack(imp->_source.p_stack));
      break;
  }
}

Cjob Cstatus::to_job__source() const {
  if (!imp->isset_source || imp->state_source != Imp::Cstatus::E_source::___job) {
    message_support::fail_invalid_cast();
  }
  return Cjob(imp->_source.p_job);
}

Cstack Cstatus::to_stack__source() const {
  if (!imp->isset_source || imp->state_source != Imp::Cstatus::E_source::___stack) {
    message_support::fail_invalid_cast();
  }
  return Cstack(imp->_source.p_stack);
}

Cjob::Cjob(const Imp::Cjob* node) : imp(node) {}

Cstatus Cjob::getParent() const { return Cstatus(imp->parent); }

void Cjob::switchOn_runtime(const std::function<void(Cbuiltin)>& on_builtin,
                            const std::function<void(Clinked)>& on_linked,
                            const std::function<void(Cnone)>& on_none) const {
  if (!imp->isset_runtime) return;
  switch (imp->state_runtime) {
    case Imp::Cjob::E_runtime::___builtin:
      on_builtin(Cbuiltin(imp->_runtime.p_builtin));
      break;
    case Imp::Cjob::E_runtime::___linked:
      on_linked(Clinked(imp->_runtime.p_linked));
      break;
    case Imp::Cjob::E_runtime::___none:
      on_none(Cnone(imp->_runtime.p_none));
      break;
  }
}

Cbuiltin Cjob::to_builtin__runtime() const {
  if (!imp->isset_runtime || imp->state_runtime != Imp::Cjob::E_runtime::___builtin) {
    message_support::fail_invalid_cast();
  }
  return Cbuiltin(imp->_runtime.p_builtin);
}

Clinked Cjob::to_linked__runtime() const {
  if (!imp->isset_runtime || imp->state_runtime != Imp::Cjob::E_runtime::___linked) {
    message_support::fail_invalid_cast();
  }
  return Clinked(imp->_runtime.p_linked);
}

Cnone Cjob::to_none__runtime() const {
  if (!imp->isset_runtime || imp->state_runtime != Imp::Cjob::E_runtime::___none) {
    message_support::fail_invalid_cast();
  }
  return Cnone(imp->_runtime.p_none);
}

void Cjob::switchOn_state(const std::function<void(Crunning__state__job)>& on_running,
                          const std::function<void(Cstarting)>& on_starting,
                          const std::function<void(Cstopped)>& on_stopped) const {
  if (!imp->isset_state) return;
  switch (imp->state_state) {
    case Imp::Cjob::E_state::___running:
      on_running(Crunning__state__job(imp->_state.p_running));
      break;
    case Imp::Cjob::E_state::___starting:
      on_starting(Cstarting(imp->_state.p_starting));
      break;
    case Imp::Cjob::E_state::___stopped:
      on_stopped(Cstopped(imp->_state.p_stopped));
      break;
  }
}

Crunning__state__job Cjob::to_running__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cjob::E_state::___running) {
    message_support::fail_invalid_cast();
  }
  return Crunning__state__job(imp->_state.p_running);
}

Cstarting Cjob::to_starting__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cjob::E_state::___starting) {
    message_support::fail_invalid_cast();
  }
  return Cstarting(imp->_state.p_starting);
}

Cstopped Cjob::to_stopped__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cjob::E_state::___stopped) {
    message_support::fail_invalid_cast();
  }
  return Cstopped(imp->_state.p_stopped);
}

void Cjob::switchOn_type(const std::function<void(Cproxy)>& on_proxy,
                         const std::function<void(Cscheduler)>& on_scheduler,
                         const std::function<void(Csystem__type)>& on_system) const {
  if (!imp->isset_type) return;
  switch (imp->state_type) {
    case Imp::Cjob::E_type::___proxy:
      on_proxy(Cproxy(imp->_type.p_proxy));
      break;
    case Imp::Cjob::E_type::___scheduler:
      on_scheduler(Cscheduler(imp->_type.p_scheduler));
      break;
    case Imp::Cjob::E_type::___system:
      on_system(Csystem__type(imp->_type.p_system));
      break;
  }
}

Cproxy Cjob::to_proxy__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cjob::E_type::___proxy) {
    message_support::fail_invalid_cast();
  }
  return Cproxy(imp->_type.p_proxy);
}

Cscheduler Cjob::to_scheduler__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cjob::E_type::___scheduler) {
    message_support::fail_invalid_cast();
  }
  return Cscheduler(imp->_type.p_scheduler);
}

Csystem__type Cjob::to_system__type() const {
  if (!imp->isset_type || imp->state_type != Imp::Cjob::E_type::___system) {
    message_support::fail_invalid_cast();
  }
  return Csystem__type(imp->_type.p_system);
}

Cbuiltin::Cbuiltin(const Imp::Cbuiltin* node) : imp(node) {}

Cjob Cbuiltin::getParent() const { return Cjob(imp->parent); }

Clinked::Clinked(const Imp::Clinked* node) : imp(node) {}

Cjob Clinked::getParent() const { return Cjob(imp->parent); }

const char* Clinked::get_version() const { return imp->_version.get_unmanaged_string(); }

void Clinked::switchOn_outdated(const std::function<void(Cno)>& on_no,
                                const std::function<void(Cyes)>& on_yes) const {
  if (!imp->isset_outdated) return;
  switch (imp->state_outdated) {
    case Imp::Clinked::E_outdated::___no:
      on_no(Cno(imp->_outdated.p_no));
      break;
    case Imp::Clinked::E_outdated::___yes:
      on_yes(Cyes(imp->_outdated.p_yes));
      break;
  }
}

Cno Clinked::to_no__outdated() const {
  if (!imp->isset_outdated || imp->state_outdated != Imp::Clinked::E_outdated::___no) {
    message_support::fail_invalid_cast();
  }
  return Cno(imp->_outdated.p_no);
}

Cyes Clinked::to_yes__outdated() const {
  if (!imp->isset_outdated || imp->state_outdated != Imp::Clinked::E_outdated::___yes) {
    message_support::fail_invalid_cast();
  }
  return Cyes(imp->_outdated.p_yes);
}

Cno::Cno(const Imp::Cno* node) : imp(node) {}

Clinked Cno::getParent() const { return Clinked(imp->parent); }

Cyes::Cyes(const Imp::Cyes* node) : imp(node) {}

Clinked Cyes::getParent() const { return Clinked(imp->parent); }

Cnone::Cnone(const Imp::Cnone* node) : imp(node) {}

Cjob Cnone::getParent() const { return Cjob(imp->parent); }

Crunning__state__job::Crunning__state__job(const Imp::Crunning__state__job* node) : imp(node) {}

Cjob Crunning__state__job::getParent() const { return Cjob(imp->parent); }

Cstarting::Cstarting(const Imp::Cstarting* node) : imp(node) {}

Cjob Cstarting::getParent() const { return Cjob(imp->parent); }

Cstopped::Cstopped(const Imp::Cstopped* node) : imp(node) {}

Cjob Cstopped::getParent() const { return Cjob(imp->parent); }

Cproxy::Cproxy(const Imp::Cproxy* node) : imp(node) {}

Cjob Cproxy::getParent() const { return Cjob(imp->parent); }

const char* Cproxy::get_name() const { return imp->_name.get_unmanaged_string(); }

Cscheduler::Cscheduler(const Imp::Cscheduler* node) : imp(node) {}

Cjob Cscheduler::getParent() const { return Cjob(imp->parent); }

Csystem__type::Csystem__type(const Imp::Csystem__type* node) : imp(node) {}

Cjob Csystem__type::getParent() const { return Cjob(imp->parent); }

const char* Csystem__type::get_name() const { return imp->_name.get_unmanaged_string(); }

Cstack::Cstack(const Imp::Cstack* node) : imp(node) {}

Cstatus Cstack::getParent() const { return Cstatus(imp->parent); }

void Cstack::switchOn_state(const std::function<void(Cidle)>& on_idle,
                            const std::function<void(Crunning__state__stack)>& on_running,
                            const std::function<void(Cshutdown)>& on_shutdown,
                            const std::function<void(Cstopping)>& on_stopping) const {
  if (!imp->isset_state) return;
  switch (imp->state_state) {
    case Imp::Cstack::E_state::___idle:
      on_idle(Cidle(imp->_state.p_idle));
      break;
    case Imp::Cstack::E_state::___running:
      on_running(Crunning__state__stack(imp->_state.p_running));
      break;
    case Imp::Cstack::E_state::___shutdown:
      on_shutdown(Cshutdown(imp->_state.p_shutdown));
      break;
    case Imp::Cstack::E_state::___stopping:
      on_stopping(Cstopping(imp->_state.p_stopping));
      break;
  }
}

Cidle Cstack::to_idle__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cstack::E_state::___idle) {
    message_support::fail_invalid_cast();
  }
  return Cidle(imp->_state.p_idle);
}

Crunning__state__stack Cstack::to_running__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cstack::E_state::___running) {
    message_support::fail_invalid_cast();
  }
  return Crunning__state__stack(imp->_state.p_running);
}

Cshutdown Cstack::to_shutdown__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cstack::E_state::___shutdown) {
    message_support::fail_invalid_cast();
  }
  return Cshutdown(imp->_state.p_shutdown);
}

Cstopping Cstack::to_stopping__state() const {
  if (!imp->isset_state || imp->state_state != Imp::Cstack::E_state::___stopping) {
    message_support::fail_invalid_cast();
  }
  return Cstopping(imp->_state.p_stopping);
}

Cidle::Cidle(const Imp::Cidle* node) : imp(node) {}

Cstack Cidle::getParent() const { return Cstack(imp->parent); }

Crunning__state__stack::Crunning__state__stack(const Imp::Crunning__state__stack* node) : imp(node) {}

Cstack Crunning__state__stack::getParent() const { return Cstack(imp->parent); }

Cshutdown::Cshutdown(const Imp::Cshutdown* node) : imp(node) {}

Cstack Cshutdown::getParent() const { return Cstack(imp->parent); }

Cstopping::Cstopping(const Imp::Cstopping* node) : imp(node) {}

Cstack Cstopping::getParent() const { return Cstack(imp->parent); }

Cobject::Cobject(const Imp::Cobject* node) : imp(node) {}

Cstack_management_protocol_object Cobject::getParent() const { return Cstack_management_protocol_object(imp->parent); }

const char* Cobject::get_name() const { return imp->_name.get_unmanaged_string(); }

uint64_t Cobject::get_size() const { return imp->_size; }

}  // namespace Quorvel::Nstack_management_protocol_object::Read
