// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include <cstdint>
#include <functional>

#include "quorvel/stack_management_protocol_object/imp___internal.h"

namespace Quorvel::Nstack_management_protocol_object::Read {

// Read views: one pointer to a node, copied freely, counting nothing. A view and every
// text it lends stay valid until the owner of the tree is destroyed.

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
  explicit Cstack_management_protocol_object(const Imp::Cstack_management_protocol_object* node);

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Cend_of_objects)>& on_end_of_objects,
                     const std::function<void(Cinfo)>& on_info,
                     const std::function<void(Cobject)>& on_object) const;
  // The chosen variant; any other fails with Error kind 6.
  Cend_of_objects to_end_of_objects__type() const;
  Cinfo to_info__type() const;
  Cobject to_object__type() const;

  const Imp::Cstack_management_protocol_object* imp;
};

class Cend_of_objects {
 public:
  explicit Cend_of_objects(const Imp::Cend_of_objects* node);

  Cstack_management_protocol_object getParent() const;

  const Imp::Cend_of_objects* imp;
};

class Cinfo {
 public:
  explicit Cinfo(const Imp::Cinfo* node);

  Cstack_management_protocol_object getParent() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Clisting)>& on_listing,
                     const std::function<void(Clog_record)>& on_log_record,
                     const std::function<void(Crename)>& on_rename,
                     const std::function<void(Cstatus)>& on_status) const;
  // The chosen variant; any other fails with Error kind 6.
  Clisting to_listing__type() const;
  Clog_record to_log_record__type() const;
  Crename to_rename__type() const;
  Cstatus to_status__type() const;

  const Imp::Cinfo* imp;
};

class Clisting {
 public:
  explicit Clisting(const Imp::Clisting* node);

  Cinfo getParent() const;

  // Calls visit for every entry in ascending byte order of the keys.
  void iterate_systems(const std::function<void(Csystems)>& visit) const;

  const Imp::Clisting* imp;
};

class Csystems {
 public:
  explicit Csystems(const Imp::Csystems* node);

  Clisting getParent() const;
  const char* getKey() const;

  const Imp::Csystems* imp;
};

class Clog_record {
 public:
  explicit Clog_record(const Imp::Clog_record* node);

  Cinfo getParent() const;
  int64_t get_time() const;
  const char* get_value() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_channel(const std::function<void(Cerror)>& on_error,
                        const std::function<void(Csystem__channel)>& on_system,
                        const std::function<void(Ctext)>& on_text) const;
  // The chosen variant; any other fails with Error kind 6.
  Cerror to_error__channel() const;
  Csystem__channel to_system__channel() const;
  Ctext to_text__channel() const;

  const Imp::Clog_record* imp;
};

class Cerror {
 public:
  explicit Cerror(const Imp::Cerror* node);

  Clog_record getParent() const;

  const Imp::Cerror* imp;
};

class Csystem__channel {
 public:
  explicit Csystem__channel(const Imp::Csystem__channel* node);

  Clog_record getParent() const;

  const Imp::Csystem__channel* imp;
};

class Ctext {
 public:
  explicit Ctext(const Imp::Ctext* node);

  Clog_record getParent() const;

  const Imp::Ctext* imp;
};

class Crename {
 public:
  explicit Crename(const Imp::Crename* node);

  Cinfo getParent() const;
  const char* get_name() const;

  const Imp::Crename* imp;
};

class Cstatus {
 public:
  explicit Cstatus(const Imp::Cstatus* node);

  Cinfo getParent() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_source(const std::function<void(Cjob)>& on_job,
                       const std::function<void(Cstack)>& on_stack) const;
  // The chosen variant; any other fails with Error kind 6.
  Cjob to_job__source() const;
  Cstack to_stack__source() const;

  const Imp::Cstatus* imp;
};

class Cjob {
 public:
  explicit Cjob(const Imp::Cjob* node);

  Cstatus getParent() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_runtime(const std::function<void(Cbuiltin)>& on_builtin,
                        const std::function<void(Clinked)>& on_linked,
                        const std::function<void(Cnone)>& on_none) const;
  // The chosen variant; any other fails with Error kind 6.
  Cbuiltin to_builtin__runtime() const;
  Clinked to_linked__runtime() const;
  Cnone to_none__runtime() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_state(const std::function<void(Crunning__state__job)>& on_running,
                      const std::function<void(Cstarting)>& on_starting,
                      const std::function<void(Cstopped)>& on_stopped) const;
  // The chosen variant; any other fails with Error kind 6.
  Crunning__state__job to_running__state() const;
  Cstarting to_starting__state() const;
  Cstopped to_stopped__state() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_type(const std::function<void(Cproxy)>& on_proxy,
                     const std::function<void(Cscheduler)>& on_scheduler,
                     const std::function<void(Csystem__type)>& on_system) const;
  // The chosen variant; any other fails with Error kind 6.
  Cproxy to_proxy__type() const;
  Cscheduler to_scheduler__type() const;
  Csystem__type to_system__type() const;

  const Imp::Cjob* imp;
};

class Cbuiltin {
 public:
  explicit Cbuiltin(const Imp::Cbuiltin* node);

  Cjob getParent() const;

  const Imp::Cbuiltin* imp;
};

class Clinked {
 public:
  explicit Clinked(const Imp::Clinked* node);

  Cjob getParent() const;
  const char* get_version() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_outdated(const std::function<void(Cno)>& on_no,
                         const std::function<void(Cyes)>& on_yes) const;
  // The chosen variant; any other fails with Error kind 6.
  Cno to_no__outdated() const;
  Cyes to_yes__outdated() const;

  const Imp::Clinked* imp;
};

class Cno {
 public:
  explicit Cno(const Imp::Cno* node);

  Clinked getParent() const;

  const Imp::Cno* imp;
};

class Cyes {
 public:
  explicit Cyes(const Imp::Cyes* node);

  Clinked getParent() const;

  const Imp::Cyes* imp;
};

class Cnone {
 public:
  explicit Cnone(const Imp::Cnone* node);

  Cjob getParent() const;

  const Imp::Cnone* imp;
};

class Crunning__state__job {
 public:
  explicit Crunning__state__job(const Imp::Crunning__state__job* node);

  Cjob getParent() const;

  const Imp::Crunning__state__job* imp;
};

class Cstarting {
 public:
  explicit Cstarting(const Imp::Cstarting* node);

  Cjob getParent() const;

  const Imp::Cstarting* imp;
};

class Cstopped {
 public:
  explicit Cstopped(const Imp::Cstopped* node);

  Cjob getParent() const;

  const Imp::Cstopped* imp;
};

class Cproxy {
 public:
  explicit Cproxy(const Imp::Cproxy* node);

  Cjob getParent() const;
  const char* get_name() const;

  const Imp::Cproxy* imp;
};

class Cscheduler {
 public:
  explicit Cscheduler(const Imp::Cscheduler* node);

  Cjob getParent() const;

  const Imp::Cscheduler* imp;
};

class Csystem__type {
 public:
  explicit Csystem__type(const Imp::Csystem__type* node);

  Cjob getParent() const;
  const char* get_name() const;

  const Imp::Csystem__type* imp;
};

class Cstack {
 public:
  explicit Cstack(const Imp::Cstack* node);

  Cstatus getParent() const;

  // Calls only the callback of the chosen variant; none while no variant is chosen.
  void switchOn_state(const std::function<void(Cidle)>& on_idle,
                      const std::function<void(Crunning__state__stack)>& on_running,
                      const std::function<void(Cshutdown)>& on_shutdown,
                      const std::function<void(Cstopping)>& on_stopping) const;
  // The chosen variant; any other fails with Error kind 6.
  Cidle to_idle__state() const;
  Crunning__state__stack to_running__state() const;
  Cshutdown to_shutdown__state() const;
  Cstopping to_stopping__state() const;

  const Imp::Cstack* imp;
};

class Cidle {
 public:
  explicit Cidle(const Imp::Cidle* node);

  Cstack getParent() const;

  const Imp::Cidle* imp;
};

class Crunning__state__stack {
 public:
  explicit Crunning__state__stack(const Imp::Crunning__state__stack* node);

  Cstack getParent() const;

  const Imp::Crunning__state__stack* imp;
};

class Cshutdown {
 public:
  explicit Cshutdown(const Imp::Cshutdown* node);

  Cstack getParent() const;

  const Imp::Cshutdown* imp;
};

class Cstopping {
 public:
  explicit Cstopping(const Imp::Cstopping* node);

  Cstack getParent() const;

  const Imp::Cstopping* imp;
};

class Cobject {
 public:
  explicit Cobject(const Imp::Cobject* node);

  Cstack_management_protocol_object getParent() const;
  const char* get_name() const;
  uint64_t get_size() const;

  const Imp::Cobject* imp;
};

}  // namespace Quorvel::Nstack_management_protocol_object::Read
