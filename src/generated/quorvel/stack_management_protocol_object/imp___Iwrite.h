// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include <cstdint>

#include "quorvel/stack_management_protocol_object/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_object::Write {

// Write handles: one pointer to a node, owning nothing, counted in the node's write_handles.
// Releasing the last handle on a node checks that all its properties and groups are
// assigned; a failure prints its line and ends the process, unless an Error exists.

class Cstack_management_protocol_object;
class Cend_of_objects;
class Cinfo;
class Clisting;
class Csystems;
class Clog_record;
class Cerror;
class Csystem__channel;
class Ctext;
class Crename;
class Cstatus;
class Cjob;
class Cbuiltin;
class Clinked;
class Cno;
class Cyes;
class Cnone;
class Crunning__state__job;
class Cstarting;
class Cstopped;
class Cproxy;
class Cscheduler;
class Csystem__type;
class Cstack;
class Cidle;
class Crunning__state__stack;
class Cshutdown;
class Cstopping;
class Cobject;

class Cstack_management_protocol_object {
 public:
  explicit Cstack_management_protocol_object(Imp::Cstack_management_protocol_object* node);
  Cstack_management_protocol_object(const Cstack_management_protocol_object& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstack_management_protocol_object& operator=(Cstack_management_protocol_object other);
  ~Cstack_management_protocol_object();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cend_of_objects setto_end_of_objects__type();
  Cinfo setto_info__type();
  Cobject setto_object__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cend_of_objects to_end_of_objects__type();
  Cinfo to_info__type();
  Cobject to_object__type();

  Imp::Cstack_management_protocol_object* imp;
};

class Cend_of_objects {
 public:
  explicit Cend_of_objects(Imp::Cend_of_objects* node);
  Cend_of_objects(const Cend_of_objects& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cend_of_objects& operator=(Cend_of_objects other);
  ~Cend_of_objects();

  Imp::Cend_of_objects* imp;
};

class Cinfo {
 public:
  explicit Cinfo(Imp::Cinfo* node);
  Cinfo(const Cinfo& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cinfo& operator=(Cinfo other);
  ~Cinfo();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Clisting setto_listing__type();
  Clog_record setto_log_record__type();
  Crename setto_rename__type();
  Cstatus setto_status__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Clisting to_listing__type();
  Clog_record to_log_record__type();
  Crename to_rename__type();
  Cstatus to_status__type();

  Imp::Cinfo* imp;
};

class Clisting {
 public:
  explicit Clisting(Imp::Clisting* node);
  Clisting(const Clisting& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Clisting& operator=(Clisting other);
  ~Clisting();

  // A new entry under a copy of key (not null); a present key fails with Error kind 1.
  Csystems createEntryIn_systems(const char* key);
  // The entry of key, created when missing.
  Csystems createEntryIfNotExistsIn_systems(const char* key);

  Imp::Clisting* imp;
};

class Csystems {
 public:
  explicit Csystems(Imp::Csystems* node);
  Csystems(const Csystems& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Csystems& operator=(Csystems other);
  ~Csystems();

  Imp::Csystems* imp;
};

class Clog_record {
 public:
  explicit Clog_record(Imp::Clog_record* node);
  Clog_record(const Clog_record& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Clog_record& operator=(Clog_record other);
  ~Clog_record();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_time(int64_t value);
  void set_value(const char* value);

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cerror setto_error__channel();
  Csystem__channel setto_system__channel();
  Ctext setto_text__channel();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cerror to_error__channel();
  Csystem__channel to_system__channel();
  Ctext to_text__channel();

  Imp::Clog_record* imp;
};

class Cerror {
 public:
  explicit Cerror(Imp::Cerror* node);
  Cerror(const Cerror& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cerror& operator=(Cerror other);
  ~Cerror();

  Imp::Cerror* imp;
};

class Csystem__channel {
 public:
  explicit Csystem__channel(Imp::Csystem__channel* node);
  Csystem__channel(const Csystem__channel& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Csystem__channel& operator=(Csystem__channel other);
  ~Csystem__channel();

  Imp::Csystem__channel* imp;
};

class Ctext {
 public:
  explicit Ctext(Imp::Ctext* node);
  Ctext(const Ctext& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Ctext& operator=(Ctext other);
  ~Ctext();

  Imp::Ctext* imp;
};

class Crename {
 public:
  explicit Crename(Imp::Crename* node);
  Crename(const Crename& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crename& operator=(Crename other);
  ~Crename();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_name(const char* value);

  Imp::Crename* imp;
};

class Cstatus {
 public:
  explicit Cstatus(Imp::Cstatus* node);
  Cstatus(const Cstatus& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstatus& operator=(Cstatus other);
  ~Cstatus();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cjob setto_job__source();
  Cstack setto_stack__source();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cjob to_job__source();
  Cstack to_stack__source();

  Imp::Cstatus* imp;
};

class Cjob {
 public:
  explicit Cjob(Imp::Cjob* node);
  Cjob(const Cjob& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cjob& operator=(Cjob other);
  ~Cjob();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cbuiltin setto_builtin__runtime();
  Clinked setto_linked__runtime();
  Cnone setto_none__runtime();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cbuiltin to_builtin__runtime();
  Clinked to_linked__runtime();
  Cnone to_none__runtime();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Crunning__state__job setto_running__state();
  Cstarting setto_starting__state();
  Cstopped setto_stopped__state();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Crunning__state__job to_running__state();
  Cstarting to_starting__state();
  Cstopped to_stopped__state();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cproxy setto_proxy__type();
  Cscheduler setto_scheduler__type();
  Csystem__type setto_system__type();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cproxy to_proxy__type();
  Cscheduler to_scheduler__type();
  Csystem__type to_system__type();

  Imp::Cjob* imp;
};

class Cbuiltin {
 public:
  explicit Cbuiltin(Imp::Cbuiltin* node);
  Cbuiltin(const Cbuiltin& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cbuiltin& operator=(Cbuiltin other);
  ~Cbuiltin();

  Imp::Cbuiltin* imp;
};

class Clinked {
 public:
  explicit Clinked(Imp::Clinked* node);
  Clinked(const Clinked& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Clinked& operator=(Clinked other);
  ~Clinked();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_version(const char* value);

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cno setto_no__outdated();
  Cyes setto_yes__outdated();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cno to_no__outdated();
  Cyes to_yes__outdated();

  Imp::Clinked* imp;
};

class Cno {
 public:
  explicit Cno(Imp::Cno* node);
  Cno(const Cno& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cno& operator=(Cno other);
  ~Cno();

  Imp::Cno* imp;
};

class Cyes {
 public:
  explicit Cyes(Imp::Cyes* node);
  Cyes(const Cyes& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cyes& operator=(Cyes other);
  ~Cyes();

  Imp::Cyes* imp;
};

class Cnone {
 public:
  explicit Cnone(Imp::Cnone* node);
  Cnone(const Cnone& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cnone& operator=(Cnone other);
  ~Cnone();

  Imp::Cnone* imp;
};

class Crunning__state__job {
 public:
  explicit Crunning__state__job(Imp::Crunning__state__job* node);
  Crunning__state__job(const Crunning__state__job& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crunning__state__job& operator=(Crunning__state__job other);
  ~Crunning__state__job();

  Imp::Crunning__state__job* imp;
};

class Cstarting {
 public:
  explicit Cstarting(Imp::Cstarting* node);
  Cstarting(const Cstarting& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstarting& operator=(Cstarting other);
  ~Cstarting();

  Imp::Cstarting* imp;
};

class Cstopped {
 public:
  explicit Cstopped(Imp::Cstopped* node);
  Cstopped(const Cstopped& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstopped& operator=(Cstopped other);
  ~Cstopped();

  Imp::Cstopped* imp;
};

class Cproxy {
 public:
  explicit Cproxy(Imp::Cproxy* node);
  Cproxy(const Cproxy& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cproxy& operator=(Cproxy other);
  ~Cproxy();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_name(const char* value);

  Imp::Cproxy* imp;
};

class Cscheduler {
 public:
  explicit Cscheduler(Imp::Cscheduler* node);
  Cscheduler(const Cscheduler& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cscheduler& operator=(Cscheduler other);
  ~Cscheduler();

  Imp::Cscheduler* imp;
};

class Csystem__type {
 public:
  explicit Csystem__type(Imp::Csystem__type* node);
  Csystem__type(const Csystem__type& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Csystem__type& operator=(Csystem__type other);
  ~Csystem__type();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_name(const char* value);

  Imp::Csystem__type* imp;
};

class Cstack {
 public:
  explicit Cstack(Imp::Cstack* node);
  Cstack(const Cstack& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstack& operator=(Cstack other);
  ~Cstack();

  // Chooses the variant once; a second choice prints the misuse and throws
  // Imp::DebugPropertyValidationException.
  Cidle setto_idle__state();
  Crunning__state__stack setto_running__state();
  Cshutdown setto_shutdown__state();
  Cstopping setto_stopping__state();
  // Chooses the variant or reuses it; another chosen variant fails with Error kind 6.
  Cidle to_idle__state();
  Crunning__state__stack to_running__state();
  Cshutdown to_shutdown__state();
  Cstopping to_stopping__state();

  Imp::Cstack* imp;
};

class Cidle {
 public:
  explicit Cidle(Imp::Cidle* node);
  Cidle(const Cidle& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cidle& operator=(Cidle other);
  ~Cidle();

  Imp::Cidle* imp;
};

class Crunning__state__stack {
 public:
  explicit Crunning__state__stack(Imp::Crunning__state__stack* node);
  Crunning__state__stack(const Crunning__state__stack& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Crunning__state__stack& operator=(Crunning__state__stack other);
  ~Crunning__state__stack();

  Imp::Crunning__state__stack* imp;
};

class Cshutdown {
 public:
  explicit Cshutdown(Imp::Cshutdown* node);
  Cshutdown(const Cshutdown& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cshutdown& operator=(Cshutdown other);
  ~Cshutdown();

  Imp::Cshutdown* imp;
};

class Cstopping {
 public:
  explicit Cstopping(Imp::Cstopping* node);
  Cstopping(const Cstopping& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cstopping& operator=(Cstopping other);
  ~Cstopping();

  Imp::Cstopping* imp;
};

class Cobject {
 public:
  explicit Cobject(Imp::Cobject* node);
  Cobject(const Cobject& other);
  // Exchanges nodes with other, which then releases this handle's old node.
  Cobject& operator=(Cobject other);
  ~Cobject();

  // Each property is assigned once; a second call prints the misuse and throws
  // Imp::DebugPropertyValidationException. A text must not be null; it is copied.
  void set_name(const char* value);
  // 0 fails with Error kind 5 and leaves the property assigned without a value.
  void set_size(uint64_t value);

  Imp::Cobject* imp;
};

}  // namespace Quorvel::Nstack_management_protocol_object::Write
