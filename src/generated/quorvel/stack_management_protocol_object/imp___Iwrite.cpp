// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___Iwrite.h"

#include <utility>

namespace Quorvel::Nstack_management_protocol_object::Write {

namespace {

void validateNumberValue__julian_seconds(int64_t) {}

void validateNumberValue__size(uint64_t value) { message_support::validate_natural(value); }

}  // namespace

Cstack_management_protocol_object::Cstack_management_protocol_object(Imp::Cstack_management_protocol_object* node) : imp(node) { message_support::acquire(imp); }

Cstack_management_protocol_object::Cstack_management_protocol_object(const Cstack_management_protocol_object& other) : imp(other.imp) { message_support::acquire(imp); }

Cstack_management_protocol_object& Cstack_management_protocol_object::operator=(Cstack_management_protocol_object other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstack_management_protocol_object::~Cstack_management_protocol_object() { message_support::release(imp); }

Cend_of_objects Cstack_management_protocol_object::setto_end_of_objects__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cend_of_objects* chosen = new Imp::Cend_of_objects(imp);
  imp->state_type = Imp::Cstack_management_protocol_object::E_type::___end_of_objects;
  imp->_type.p_end_of_objects = chosen;
  imp->isset_type = true;
  return Cend_of_objects(chosen);
}

Cinfo Cstack_management_protocol_object::setto_info__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cinfo* chosen = new Imp::Cinfo(imp);
  imp->state_type = Imp::Cstack_management_protocol_object::E_type::___info;
  imp->_type.p_info = chosen;
  imp->isset_type = true;
  return Cinfo(chosen);
}

Cobject Cstack_management_protocol_object::setto_object__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cobject* chosen = new Imp::Cobject(imp);
  imp->state_type = Imp::Cstack_management_protocol_object::E_type::___object;
  imp->_type.p_object = chosen;
  imp->isset_type = true;
  return Cobject(chosen);
}

Cend_of_objects Cstack_management_protocol_object::to_end_of_objects__type() {
  if (!imp->isset_type) return setto_end_of_objects__type();
  if (imp->state_type != Imp::Cstack_management_protocol_object::E_type::___end_of_objects) message_support::fail_other_state();
  return Cend_of_objects(imp->_type.p_end_of_objects);
}

Cinfo Cstack_management_protocol_object::to_info__type() {
  if (!imp->isset_type) return setto_info__type();
  if (imp->state_type != Imp::Cstack_management_protocol_object::E_type::___info) message_support::fail_other_state();
  return Cinfo(imp->_type.p_info);
}

Cobject Cstack_management_protocol_object::to_object__type() {
  if (!imp->isset_type) return setto_object__type();
  if (imp->state_type != Imp::Cstack_management_protocol_object::E_type::___object) message_support::fail_other_state();
  return Cobject(imp->_type.p_object);
}

Cend_of_objects::Cend_of_objects(Imp::Cend_of_objects* node) : imp(node) { message_support::acquire(imp); }

Cend_of_objects::Cend_of_objects(const Cend_of_objects& other) : imp(other.imp) { message_support::acquire(imp); }

Cend_of_objects& Cend_of_objects::operator=(Cend_of_objects other) {
  std::swap(imp, other.imp);
  return *this;
}

Cend_of_objects::~Cend_of_objects() { message_support::release(imp); }

Cinfo::Cinfo(Imp::Cinfo* node) : imp(node) { message_support::acquire(imp); }

Cinfo::Cinfo(const Cinfo& other) : imp(other.imp) { message_support::acquire(imp); }

Cinfo& Cinfo::operator=(Cinfo other) {
  std::swap(imp, other.imp);
  return *this;
}

Cinfo::~Cinfo() { message_support::release(imp); }

Clisting Cinfo::setto_listing__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Clisting* chosen = new Imp::Clisting(imp);
  imp->state_type = Imp::Cinfo::E_type::___listing;
  imp->_type.p_listing = chosen;
  imp->isset_type = true;
  return Clisting(chosen);
}

Clog_record Cinfo::setto_log_record__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Clog_record* chosen = new Imp::Clog_record(imp);
  imp->state_type = Imp::Cinfo::E_type::___log_record;
  imp->_type.p_log_record = chosen;
  imp->isset_type = true;
  return Clog_record(chosen);
}

Crename Cinfo::setto_rename__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Crename* chosen = new Imp::Crename(imp);
  imp->state_type = Imp::Cinfo::E_type::___rename;
  imp->_type.p_rename = chosen;
  imp->isset_type = true;
  return Crename(chosen);
}

Cstatus Cinfo::setto_status__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cstatus* chosen = new Imp::Cstatus(imp);
  imp->state_type = Imp::Cinfo::E_type::___status;
  imp->_type.p_status = chosen;
  imp->isset_type = true;
  return Cstatus(chosen);
}

Clisting Cinfo::to_listing__type() {
  if (!imp->isset_type) return setto_listing__type();
  if (imp->state_type != Imp::Cinfo::E_type::___listing) message_support::fail_other_state();
  return Clisting(imp->_type.p_listing);
}

Clog_record Cinfo::to_log_record__type() {
  if (!imp->isset_type) return setto_log_record__type();
  if (imp->state_type != Imp::Cinfo::E_type::___log_record) message_support::fail_other_state();
  return Clog_record(imp->_type.p_log_record);
}

Crename Cinfo::to_rename__type() {
  if (!imp->isset_type) return setto_rename__type();
  if (imp->state_type != Imp::Cinfo::E_type::___rename) message_support::fail_other_state();
  return Crename(imp->_type.p_rename);
}

Cstatus Cinfo::to_status__type() {
  if (!imp->isset_type) return setto_status__type();
  if (imp->state_type != Imp::Cinfo::E_type::___status) message_support::fail_other_state();
  return Cstatus(imp->_type.p_status);
}

Clisting::Clisting(Imp::Clisting* node) : imp(node) { message_support::acquire(imp); }

Clisting::Clisting(const Clisting& other) : imp(other.imp) { message_support::acquire(imp); }

Clisting& Clisting::operator=(Clisting other) {
  std::swap(imp, other.imp);
  return *this;
}

Clisting::~Clisting() { message_support::release(imp); }

Csystems Clisting::createEntryIn_systems(const char* key) {
  return Csystems(message_support::create_entry(
      imp->_systems, imp, key, "'stack_management_protocol_object'?'type'*'info'?'type'*'listing'.'systems'", false));
}

Csystems Clisting::createEntryIfNotExistsIn_systems(const char* key) {
  return Csystems(message_support::create_entry(
      imp->_systems, imp, key, "'stack_management_protocol_object'?'type'*'info'?'type'*'listing'.'systems'", true));
}

Csystems::Csystems(Imp::Csystems* node) : imp(node) { message_support::acquire(imp); }

Csystems::Csystems(const Csystems& other) : imp(other.imp) { message_support::acquire(imp); }

Csystems& Csystems::operator=(Csystems other) {
  std::swap(imp, other.imp);
  return *this;
}

Csystems::~Csystems() { message_support::release(imp); }

Clog_record::Clog_record(Imp::Clog_record* node) : imp(node) { message_support::acquire(imp); }

Clog_record::Clog_record(const Clog_record& other) : imp(other.imp) { message_support::acquire(imp); }

Clog_record& Clog_record::operator=(Clog_record other) {
  std::swap(imp, other.imp);
  return *this;
}

Clog_record::~Clog_record() { message_support::release(imp); }

void Clog_record::set_time(int64_t value) {
  if (imp->isset_time) message_support::reassigning<Imp::DebugPropertyValidationException>("time");
  imp->isset_time = true;
  validateNumberValue__julian_seconds(value);
  imp->_time = value;
}

void Clog_record::set_value(const char* value) {
  if (imp->isset_value) message_support::reassigning<Imp::DebugPropertyValidationException>("value");
  imp->isset_value = true;
  imp->_value.copy_from(value);
}

Cerror Clog_record::setto_error__channel() {
  if (imp->isset_channel) message_support::reassigning<Imp::DebugPropertyValidationException>("channel");
  Imp::Cerror* chosen = new Imp::Cerror(imp);
  imp->state_channel = Imp::Clog_record::E_channel::___error;
  imp->_channel.p_error = chosen;
  imp->isset_channel = true;
  return Cerror(chosen);
}

Csystem__channel Clog_record::setto_system__channel() {
  if (imp->isset_channel) message_support::reassigning<Imp::DebugPropertyValidationException>("channel");
  Imp::Csystem__channel* chosen = new Imp::Csystem__channel(imp);
  imp->state_channel = Imp::Clog_record::E_channel::___system;
  imp->_channel.p_system = chosen;
  imp->isset_channel = true;
  return Csystem__channel(chosen);
}

Ctext Clog_record::setto_text__channel() {
  if (imp->isset_channel) message_support::reassigning<Imp::DebugPropertyValidationException>("channel");
  Imp::Ctext* chosen = new Imp::Ctext(imp);
  imp->state_channel = Imp::Clog_record::E_channel::___text;
  imp->_channel.p_text = chosen;
  imp->isset_channel = true;
  return Ctext(chosen);
}

Cerror Clog_record::to_error__channel() {
  if (!imp->isset_channel) return setto_error__channel();
  if (imp->state_channel != Imp::Clog_record::E_channel::___error) message_support::fail_other_state();
  return Cerror(imp->_channel.p_error);
}

Csystem__channel Clog_record::to_system__channel() {
  if (!imp->isset_channel) return setto_system__channel();
  if (imp->state_channel != Imp::Clog_record::E_channel::___system) message_support::fail_other_state();
  return Csystem__channel(imp->_channel.p_system);
}

Ctext Clog_record::to_text__channel() {
  if (!imp->isset_channel) return setto_text__channel();
  if (imp->state_channel != Imp::Clog_record::E_channel::___text) message_support::fail_other_state();
  return Ctext(imp->_channel.p_text);
}

Cerror::Cerror(Imp::Cerror* node) : imp(node) { message_support::acquire(imp); }

Cerror::Cerror(const Cerror& other) : imp(other.imp) { message_support::acquire(imp); }

Cerror& Cerror::operator=(Cerror other) {
  std::swap(imp, other.imp);
  return *this;
}

Cerror::~Cerror() { message_support::release(imp); }

Csystem__channel::Csystem__channel(Imp::Csystem__channel* node) : imp(node) { message_support::acquire(imp); }

Csystem__channel::Csystem__channel(const Csystem__channel& other) : imp(other.imp) { message_support::acquire(imp); }

Csystem__channel& Csystem__channel::operator=(Csystem__channel other) {
  std::swap(imp, other.imp);
  return *this;
}

Csystem__channel::~Csystem__channel() { message_support::release(imp); }

Ctext::Ctext(Imp::Ctext* node) : imp(node) { message_support::acquire(imp); }

Ctext::Ctext(const Ctext& other) : imp(other.imp) { message_support::acquire(imp); }

Ctext& Ctext::operator=(Ctext other) {
  std::swap(imp, other.imp);
  return *this;
}

Ctext::~Ctext() { message_support::release(imp); }

Crename::Crename(Imp::Crename* node) : imp(node) { message_support::acquire(imp); }

Crename::Crename(const Crename& other) : imp(other.imp) { message_support::acquire(imp); }

Crename& Crename::operator=(Crename other) {
  std::swap(imp, other.imp);
  return *this;
}

Crename::~Crename() { message_support::release(imp); }

void Crename::set_name(const char* value) {
  if (imp->isset_name) message_support::reassigning<Imp::DebugPropertyValidationException>("name");
  imp->isset_name = true;
  imp->_name.copy_from(value);
}

Cstatus::Cstatus(Imp::Cstatus* node) : imp(node) { message_support::acquire(imp); }

Cstatus::Cstatus(const Cstatus& other) : imp(other.imp) { message_support::acquire(imp); }

Cstatus& Cstatus::operator=(Cstatus other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstatus::~Cstatus() { message_support::release(imp); }

Cjob Cstatus::setto_job__source() {
  if (imp->isset_source) message_support::reassigning<Imp::DebugPropertyValidationException>("source");
  Imp::Cjob* chosen = new Imp::Cjob(imp);
  imp->state_source = Imp::Cstatus::E_source::___job;
  imp->_source.p_job = chosen;
  imp->isset_source = true;
  return Cjob(chosen);
}

Cstack Cstatus::setto_stack__source() {
  if (imp->isset_source) message_support::reassigning<Imp::DebugPropertyValidationException>("source");
  Imp::Cstack* chosen = new Imp::Cstack(imp);
  imp->state_source = Imp::Cstatus::E_source::___stack;
  imp->_source.p_stack = chosen;
  imp->isset_source = true;
  return Cstack(chosen);
}

Cjob Cstatus::to_job__source() {
  if (!imp->isset_source) return setto_job__source();
  if (imp->state_source != Imp::Cstatus::E_source::___job) message_support::fail_other_state();
  return Cjob(imp->_source.p_job);
}

Cstack Cstatus::to_stack__source() {
  if (!imp->isset_source) return setto_stack__source();
  if (imp->state_source != Imp::Cstatus::E_source::___stack) message_support::fail_other_state();
  return Cstack(imp->_source.p_stack);
}

Cjob::Cjob(Imp::Cjob* node) : imp(node) { message_support::acquire(imp); }

Cjob::Cjob(const Cjob& other) : imp(other.imp) { message_support::acquire(imp); }

Cjob& Cjob::operator=(Cjob other) {
  std::swap(imp, other.imp);
  return *this;
}

Cjob::~Cjob() { message_support::release(imp); }

Cbuiltin Cjob::setto_builtin__runtime() {
  if (imp->isset_runtime) message_support::reassigning<Imp::DebugPropertyValidationException>("runtime");
  Imp::Cbuiltin* chosen = new Imp::Cbuiltin(imp);
  imp->state_runtime = Imp::Cjob::E_runtime::___builtin;
  imp->_runtime.p_builtin = chosen;
  imp->isset_runtime = true;
  return Cbuiltin(chosen);
}

Clinked Cjob::setto_linked__runtime() {
  if (imp->isset_runtime) message_support::reassigning<Imp::DebugPropertyValidationException>("runtime");
  Imp::Clinked* chosen = new Imp::Clinked(imp);
  imp->state_runtime = Imp::Cjob::E_runtime::___linked;
  imp->_runtime.p_linked = chosen;
  imp->isset_runtime = true;
  return Clinked(chosen);
}

Cnone Cjob::setto_none__runtime() {
  if (imp->isset_runtime) message_support::reassigning<Imp::DebugPropertyValidationException>("runtime");
  Imp::Cnone* chosen = new Imp::Cnone(imp);
  imp->state_runtime = Imp::Cjob::E_runtime::___none;
  imp->_runtime.p_none = chosen;
  imp->isset_runtime = true;
  return Cnone(chosen);
}

Cbuiltin Cjob::to_builtin__runtime() {
  if (!imp->isset_runtime) return setto_builtin__runtime();
  if (imp->state_runtime != Imp::Cjob::E_runtime::___builtin) message_support::fail_other_state();
  return Cbuiltin(imp->_runtime.p_builtin);
}

Clinked Cjob::to_linked__runtime() {
  if (!imp->isset_runtime) return setto_linked__runtime();
  if (imp->state_runtime != Imp::Cjob::E_runtime::___linked) message_support::fail_other_state();
  return Clinked(imp->_runtime.p_linked);
}

Cnone Cjob::to_none__runtime() {
  if (!imp->isset_runtime) return setto_none__runtime();
  if (imp->state_runtime != Imp::Cjob::E_runtime::___none) message_support::fail_other_state();
  return Cnone(imp->_runtime.p_none);
}

Crunning__state__job Cjob::setto_running__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Crunning__state__job* chosen = new Imp::Crunning__state__job(imp);
  imp->state_state = Imp::Cjob::E_state::___running;
  imp->_state.p_running = chosen;
  imp->isset_state = true;
  return Crunning__state__job(chosen);
}

Cstarting Cjob::setto_starting__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Cstarting* chosen = new Imp::Cstarting(imp);
  imp->state_state = Imp::Cjob::E_state::___starting;
  imp->_state.p_starting = chosen;
  imp->isset_state = true;
  return Cstarting(chosen);
}

Cstopped Cjob::setto_stopped__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Cstopped* chosen = new Imp::Cstopped(imp);
  imp->state_state = Imp::Cjob::E_state::___stopped;
  imp->_state.p_stopped = chosen;
  imp->isset_state = true;
  return Cstopped(chosen);
}

Crunning__state__job Cjob::to_running__state() {
  if (!imp->isset_state) return setto_running__state();
  if (imp->state_state != Imp::Cjob::E_state::___running) message_support::fail_other_state();
  return Crunning__state__job(imp->_state.p_running);
}

Cstarting Cjob::to_starting__state() {
  if (!imp->isset_state) return setto_starting__state();
  if (imp->state_state != Imp::Cjob::E_state::___starting) message_support::fail_other_state();
  return Cstarting(imp->_state.p_starting);
}

Cstopped Cjob::to_stopped__state() {
  if (!imp->isset_state) return setto_stopped__state();
  if (imp->state_state != Imp::Cjob::E_state::___stopped) message_support::fail_other_state();
  return Cstopped(imp->_state.p_stopped);
}

Cproxy Cjob::setto_proxy__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cproxy* chosen = new Imp::Cproxy(imp);
  imp->state_type = Imp::Cjob::E_type::___proxy;
  imp->_type.p_proxy = chosen;
  imp->isset_type = true;
  return Cproxy(chosen);
}

Cscheduler Cjob::setto_scheduler__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Cscheduler* chosen = new Imp::Cscheduler(imp);
  imp->state_type = Imp::Cjob::E_type::___scheduler;
  imp->_type.p_scheduler = chosen;
  imp->isset_type = true;
  return Cscheduler(chosen);
}

Csystem__type Cjob::setto_system__type() {
  if (imp->isset_type) message_support::reassigning<Imp::DebugPropertyValidationException>("type");
  Imp::Csystem__type* chosen = new Imp::Csystem__type(imp);
  imp->state_type = Imp::Cjob::E_type::___system;
  imp->_type.p_system = chosen;
  imp->isset_type = true;
  return Csystem__type(chosen);
}

Cproxy Cjob::to_proxy__type() {
  if (!imp->isset_type) return setto_proxy__type();
  if (imp->state_type != Imp::Cjob::E_type::___proxy) message_support::fail_other_state();
  return Cproxy(imp->_type.p_proxy);
}

Cscheduler Cjob::to_scheduler__type() {
  if (!imp->isset_type) return setto_scheduler__type();
  if (imp->state_type != Imp::Cjob::E_type::___scheduler) message_support::fail_other_state();
  return Cscheduler(imp->_type.p_scheduler);
}

Csystem__type Cjob::to_system__type() {
  if (!imp->isset_type) return setto_system__type();
  if (imp->state_type != Imp::Cjob::E_type::___system) message_support::fail_other_state();
  return Csystem__type(imp->_type.p_system);
}

Cbuiltin::Cbuiltin(Imp::Cbuiltin* node) : imp(node) { message_support::acquire(imp); }

Cbuiltin::Cbuiltin(const Cbuiltin& other) : imp(other.imp) { message_support::acquire(imp); }

Cbuiltin& Cbuiltin::operator=(Cbuiltin other) {
  std::swap(imp, other.imp);
  return *this;
}

Cbuiltin::~Cbuiltin() { message_support::release(imp); }

Clinked::Clinked(Imp::Clinked* node) : imp(node) { message_support::acquire(imp); }

Clinked::Clinked(const Clinked& other) : imp(other.imp) { message_support::acquire(imp); }

Clinked& Clinked::operator=(Clinked other) {
  std::swap(imp, other.imp);
  return *this;
}

Clinked::~Clinked() { message_support::release(imp); }

void Clinked::set_version(const char* value) {
  if (imp->isset_version) message_support::reassigning<Imp::DebugPropertyValidationException>("version");
  imp->isset_version = true;
  imp->_version.copy_from(value);
}

Cno Clinked::setto_no__outdated() {
  if (imp->isset_outdated) message_support::reassigning<Imp::DebugPropertyValidationException>("outdated");
  Imp::Cno* chosen = new Imp::Cno(imp);
  imp->state_outdated = Imp::Clinked::E_outdated::___no;
  imp->_outdated.p_no = chosen;
  imp->isset_outdated = true;
  return Cno(chosen);
}

Cyes Clinked::setto_yes__outdated() {
  if (imp->isset_outdated) message_support::reassigning<Imp::DebugPropertyValidationException>("outdated");
  Imp::Cyes* chosen = new Imp::Cyes(imp);
  imp->state_outdated = Imp::Clinked::E_outdated::___yes;
  imp->_outdated.p_yes = chosen;
  imp->isset_outdated = true;
  return Cyes(chosen);
}

Cno Clinked::to_no__outdated() {
  if (!imp->isset_outdated) return setto_no__outdated();
  if (imp->state_outdated != Imp::Clinked::E_outdated::___no) message_support::fail_other_state();
  return Cno(imp->_outdated.p_no);
}

Cyes Clinked::to_yes__outdated() {
  if (!imp->isset_outdated) return setto_yes__outdated();
  if (imp->state_outdated != Imp::Clinked::E_outdated::___yes) message_support::fail_other_state();
  return Cyes(imp->_outdated.p_yes);
}

Cno::Cno(Imp::Cno* node) : imp(node) { message_support::acquire(imp); }

Cno::Cno(const Cno& other) : imp(other.imp) { message_support::acquire(imp); }

Cno& Cno::operator=(Cno other) {
  std::swap(imp, other.imp);
  return *this;
}

Cno::~Cno() { message_support::release(imp); }

Cyes::Cyes(Imp::Cyes* node) : imp(node) { message_support::acquire(imp); }

Cyes::Cyes(const Cyes& other) : imp(other.imp) { message_support::acquire(imp); }

Cyes& Cyes::operator=(Cyes other) {
  std::swap(imp, other.imp);
  return *this;
}

Cyes::~Cyes() { message_support::release(imp); }

Cnone::Cnone(Imp::Cnone* node) : imp(node) { message_support::acquire(imp); }

Cnone::Cnone(const Cnone& other) : imp(other.imp) { message_support::acquire(imp); }

Cnone& Cnone::operator=(Cnone other) {
  std::swap(imp, other.imp);
  return *this;
}

Cnone::~Cnone() { message_support::release(imp); }

Crunning__state__job::Crunning__state__job(Imp::Crunning__state__job* node) : imp(node) { message_support::acquire(imp); }

Crunning__state__job::Crunning__state__job(const Crunning__state__job& other) : imp(other.imp) { message_support::acquire(imp); }

Crunning__state__job& Crunning__state__job::operator=(Crunning__state__job other) {
  std::swap(imp, other.imp);
  return *this;
}

Crunning__state__job::~Crunning__state__job() { message_support::release(imp); }

Cstarting::Cstarting(Imp::Cstarting* node) : imp(node) { message_support::acquire(imp); }

Cstarting::Cstarting(const Cstarting& other) : imp(other.imp) { message_support::acquire(imp); }

Cstarting& Cstarting::operator=(Cstarting other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstarting::~Cstarting() { message_support::release(imp); }

Cstopped::Cstopped(Imp::Cstopped* node) : imp(node) { message_support::acquire(imp); }

Cstopped::Cstopped(const Cstopped& other) : imp(other.imp) { message_support::acquire(imp); }

Cstopped& Cstopped::operator=(Cstopped other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstopped::~Cstopped() { message_support::release(imp); }

Cproxy::Cproxy(Imp::Cproxy* node) : imp(node) { message_support::acquire(imp); }

Cproxy::Cproxy(const Cproxy& other) : imp(other.imp) { message_support::acquire(imp); }

Cproxy& Cproxy::operator=(Cproxy other) {
  std::swap(imp, other.imp);
  return *this;
}

Cproxy::~Cproxy() { message_support::release(imp); }

void Cproxy::set_name(const char* value) {
  if (imp->isset_name) message_support::reassigning<Imp::DebugPropertyValidationException>("name");
  imp->isset_name = true;
  imp->_name.copy_from(value);
}

Cscheduler::Cscheduler(Imp::Cscheduler* node) : imp(node) { message_support::acquire(imp); }

Cscheduler::Cscheduler(const Cscheduler& other) : imp(other.imp) { message_support::acquire(imp); }

Cscheduler& Cscheduler::operator=(Cscheduler other) {
  std::swap(imp, other.imp);
  return *this;
}

Cscheduler::~Cscheduler() { message_support::release(imp); }

Csystem__type::Csystem__type(Imp::Csystem__type* node) : imp(node) { message_support::acquire(imp); }

Csystem__type::Csystem__type(const Csystem__type& other) : imp(other.imp) { message_support::acquire(imp); }

Csystem__type& Csystem__type::operator=(Csystem__type other) {
  std::swap(imp, other.imp);
  return *this;
}

Csystem__type::~Csystem__type() { message_support::release(imp); }

void Csystem__type::set_name(const char* value) {
  if (imp->isset_name) message_support::reassigning<Imp::DebugPropertyValidationException>("name");
  imp->isset_name = true;
  imp->_name.copy_from(value);
}

Cstack::Cstack(Imp::Cstack* node) : imp(node) { message_support::acquire(imp); }

Cstack::Cstack(const Cstack& other) : imp(other.imp) { message_support::acquire(imp); }

Cstack& Cstack::operator=(Cstack other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstack::~Cstack() { message_support::release(imp); }

Cidle Cstack::setto_idle__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Cidle* chosen = new Imp::Cidle(imp);
  imp->state_state = Imp::Cstack::E_state::___idle;
  imp->_state.p_idle = chosen;
  imp->isset_state = true;
  return Cidle(chosen);
}

Crunning__state__stack Cstack::setto_running__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Crunning__state__stack* chosen = new Imp::Crunning__state__stack(imp);
  imp->state_state = Imp::Cstack::E_state::___running;
  imp->_state.p_running = chosen;
  imp->isset_state = true;
  return Crunning__state__stack(chosen);
}

Cshutdown Cstack::setto_shutdown__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Cshutdown* chosen = new Imp::Cshutdown(imp);
  imp->state_state = Imp::Cstack::E_state::___shutdown;
  imp->_state.p_shutdown = chosen;
  imp->isset_state = true;
  return Cshutdown(chosen);
}

Cstopping Cstack::setto_stopping__state() {
  if (imp->isset_state) message_support::reassigning<Imp::DebugPropertyValidationException>("state");
  Imp::Cstopping* chosen = new Imp::Cstopping(imp);
  imp->state_state = Imp::Cstack::E_state::___stopping;
  imp->_state.p_stopping = chosen;
  imp->isset_state = true;
  return Cstopping(chosen);
}

Cidle Cstack::to_idle__state() {
  if (!imp->isset_state) return setto_idle__state();
  if (imp->state_state != Imp::Cstack::E_state::___idle) message_support::fail_other_state();
  return Cidle(imp->_state.p_idle);
}

Crunning__state__stack Cstack::to_running__state() {
  if (!imp->isset_state) return setto_running__state();
  if (imp->state_state != Imp::Cstack::E_state::___running) message_support::fail_other_state();
  return Crunning__state__stack(imp->_state.p_running);
}

Cshutdown Cstack::to_shutdown__state() {
  if (!imp->isset_state) return setto_shutdown__state();
  if (imp->state_state != Imp::Cstack::E_state::___shutdown) message_support::fail_other_state();
  return Cshutdown(imp->_state.p_shutdown);
}

Cstopping Cstack::to_stopping__state() {
  if (!imp->isset_state) return setto_stopping__state();
  if (imp->state_state != Imp::Cstack::E_state::___stopping) message_support::fail_other_state();
  return Cstopping(imp->_state.p_stopping);
}

Cidle::Cidle(Imp::Cidle* node) : imp(node) { message_support::acquire(imp); }

Cidle::Cidle(const Cidle& other) : imp(other.imp) { message_support::acquire(imp); }

Cidle& Cidle::operator=(Cidle other) {
  std::swap(imp, other.imp);
  return *this;
}

Cidle::~Cidle() { message_support::release(imp); }

Crunning__state__stack::Crunning__state__stack(Imp::Crunning__state__stack* node) : imp(node) { message_support::acquire(imp); }

Crunning__state__stack::Crunning__state__stack(const Crunning__state__stack& other) : imp(other.imp) { message_support::acquire(imp); }

Crunning__state__stack& Crunning__state__stack::operator=(Crunning__state__stack other) {
  std::swap(imp, other.imp);
  return *this;
}

Crunning__state__stack::~Crunning__state__stack() { message_support::release(imp); }

Cshutdown::Cshutdown(Imp::Cshutdown* node) : imp(node) { message_support::acquire(imp); }

Cshutdown::Cshutdown(const Cshutdown& other) : imp(other.imp) { message_support::acquire(imp); }

Cshutdown& Cshutdown::operator=(Cshutdown other) {
  std::swap(imp, other.imp);
  return *this;
}

Cshutdown::~Cshutdown() { message_support::release(imp); }

Cstopping::Cstopping(Imp::Cstopping* node) : imp(node) { message_support::acquire(imp); }

Cstopping::Cstopping(const Cstopping& other) : imp(other.imp) { message_support::acquire(imp); }

Cstopping& Cstopping::operator=(Cstopping other) {
  std::swap(imp, other.imp);
  return *this;
}

Cstopping::~Cstopping() { message_support::release(imp); }

Cobject::Cobject(Imp::Cobject* node) : imp(node) { message_support::acquire(imp); }

Cobject::Cobject(const Cobject& other) : imp(other.imp) { message_support::acquire(imp); }

Cobject& Cobject::operator=(Cobject other) {
  std::swap(imp, other.imp);
  return *this;
}

Cobject::~Cobject() { message_support::release(imp); }

void Cobject::set_name(const char* value) {
  if (imp->isset_name) message_support::reassigning<Imp::DebugPropertyValidationException>("name");
  imp->isset_name = true;
  imp->_name.copy_from(value);
}

void Cobject::set_size(uint64_t value) {
  if (imp->isset_size) message_support::reassigning<Imp::DebugPropertyValidationException>("size");
  imp->isset_size = true;
  validateNumberValue__size(value);
  imp->_size = value;
}

}  // namespace Quorvel::Nstack_management_protocol_object::Write
