// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#pragma once

#include <cstdint>
#include <functional>

#include "support/message_support.h"
#include "toolbox/basic_types.h"

namespace Quorvel::Nstack_management_protocol_object::Imp {

// Thrown right after a builder misuse has been reported on standard output.
class DebugPropertyValidationException {};

// Storage nodes. Every class has the completeness check arepropsset, which reports the first
// unassigned property or group, and the write-closed check iswriteclosed, which reports the
// first node of its subtree, depth first, with open write handles or a count below 0.
// Both print their line and throw DebugPropertyValidationException.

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

// The message root; owned by ManagedCstack_management_protocol_object.
class Cstack_management_protocol_object {
 public:
  enum class E_type : uint32_t {
    ___end_of_objects = 0,
    ___info = 1,
    ___object = 2,
  };
  union U_type {
    Cend_of_objects* p_end_of_objects;
    Cinfo* p_info;
    Cobject* p_object;
  };

  Cstack_management_protocol_object();
  ~Cstack_management_protocol_object();
  Cstack_management_protocol_object(const Cstack_management_protocol_object&) = delete;
  Cstack_management_protocol_object& operator=(const Cstack_management_protocol_object&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_object* parent;
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant end_of_objects of Cstack_management_protocol_object's group type; owned by its holder.
class Cend_of_objects {
 public:
  explicit Cend_of_objects(Cstack_management_protocol_object* holder);
  ~Cend_of_objects();
  Cend_of_objects(const Cend_of_objects&) = delete;
  Cend_of_objects& operator=(const Cend_of_objects&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_object* parent;
};

// Variant info of Cstack_management_protocol_object's group type; owned by its holder.
class Cinfo {
 public:
  enum class E_type : uint32_t {
    ___listing = 0,
    ___log_record = 1,
    ___rename = 2,
    ___status = 3,
  };
  union U_type {
    Clisting* p_listing;
    Clog_record* p_log_record;
    Crename* p_rename;
    Cstatus* p_status;
  };

  explicit Cinfo(Cstack_management_protocol_object* holder);
  ~Cinfo();
  Cinfo(const Cinfo&) = delete;
  Cinfo& operator=(const Cinfo&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_object* parent;
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant listing of Cinfo's group type; owned by its holder.
class Clisting {
 public:
  explicit Clisting(Cinfo* holder);
  ~Clisting();
  Clisting(const Clisting&) = delete;
  Clisting& operator=(const Clisting&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;
  // The entry of key; Error kind 0 when there is none.
  const Csystems* _systems_findEntry(const char* key) const;
  // Calls visit for every entry in ascending byte order of the keys.
  void _systems_iterate(const std::function<void(const char* key, Csystems* entry)>& visit);

  int64_t write_handles;
  Cinfo* parent;
  message_support::Collection<Csystems> _systems;
};

// Entry of Clisting's collection systems; owned by its holder.
class Csystems {
 public:
  explicit Csystems(Clisting* holder);
  ~Csystems();
  Csystems(const Csystems&) = delete;
  Csystems& operator=(const Csystems&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  String key;
  Clisting* parent;
};

// Variant log_record of Cinfo's group type; owned by its holder.
class Clog_record {
 public:
  enum class E_channel : uint32_t {
    ___error = 0,
    ___system = 1,
    ___text = 2,
  };
  union U_channel {
    Cerror* p_error;
    Csystem__channel* p_system;
    Ctext* p_text;
  };

  explicit Clog_record(Cinfo* holder);
  ~Clog_record();
  Clog_record(const Clog_record&) = delete;
  Clog_record& operator=(const Clog_record&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cinfo* parent;
  bool isset_channel;
  E_channel state_channel;
  U_channel _channel;  // owned; meaningful only while isset_channel
  bool isset_time;
  int64_t _time;
  bool isset_value;
  String _value;
};

// Variant error of Clog_record's group channel; owned by its holder.
class Cerror {
 public:
  explicit Cerror(Clog_record* holder);
  ~Cerror();
  Cerror(const Cerror&) = delete;
  Cerror& operator=(const Cerror&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Clog_record* parent;
};

// Variant system of Clog_record's group channel; owned by its holder.
class Csystem__channel {
 public:
  explicit Csystem__channel(Clog_record* holder);
  ~Csystem__channel();
  Csystem__channel(const Csystem__channel&) = delete;
  Csystem__channel& operator=(const Csystem__channel&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Clog_record* parent;
};

// Variant text of Clog_record's group channel; owned by its holder.
class Ctext {
 public:
  explicit Ctext(Clog_record* holder);
  ~Ctext();
  Ctext(const Ctext&) = delete;
  Ctext& operator=(const Ctext&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Clog_record* parent;
};

// Variant rename of Cinfo's group type; owned by its holder.
class Crename {
 public:
  explicit Crename(Cinfo* holder);
  ~Crename();
  Crename(const Crename&) = delete;
  Crename& operator=(const Crename&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cinfo* parent;
  bool isset_name;
  String _name;
};

// Variant status of Cinfo's group type; owned by its holder.
class Cstatus {
 public:
  enum class E_source : uint32_t {
    ___job = 0,
    ___stack = 1,
  };
  union U_source {
    Cjob* p_job;
    Cstack* p_stack;
  };

  explicit Cstatus(Cinfo* holder);
  ~Cstatus();
  Cstatus(const Cstatus&) = delete;
  Cstatus& operator=(const Cstatus&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cinfo* parent;
  bool isset_source;
  E_source state_source;
  U_source _source;  // owned; meaningful only while isset_source
};

// Variant job of Cstatus's group source; owned by its holder.
class Cjob {
 public:
  enum class E_runtime : uint32_t {
    ___builtin = 0,
    ___linked = 1,
    ___none = 2,
  };
  union U_runtime {
    Cbuiltin* p_builtin;
    Clinked* p_linked;
    Cnone* p_none;
  };

  enum class E_state : uint32_t {
    ___running = 0,
    ___starting = 1,
    ___stopped = 2,
  };
  union U_state {
    Crunning__state__job* p_running;
    Cstarting* p_starting;
    Cstopped* p_stopped;
  };

  enum class E_type : uint32_t {
    ___proxy = 0,
    ___scheduler = 1,
    ___system = 2,
  };
  union U_type {
    Cproxy* p_proxy;
    Cscheduler* p_scheduler;
    Csystem__type* p_system;
  };

  explicit Cjob(Cstatus* holder);
  ~Cjob();
  Cjob(const Cjob&) = delete;
  Cjob& operator=(const Cjob&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstatus* parent;
  bool isset_runtime;
  E_runtime state_runtime;
  U_runtime _runtime;  // owned; meaningful only while isset_runtime
  bool isset_state;
  E_state state_state;
  U_state _state;  // owned; meaningful only while isset_state
  bool isset_type;
  E_type state_type;
  U_type _type;  // owned; meaningful only while isset_type
};

// Variant builtin of Cjob's group runtime; owned by its holder.
class Cbuiltin {
 public:
  explicit Cbuiltin(Cjob* holder);
  ~Cbuiltin();
  Cbuiltin(const Cbuiltin&) = delete;
  Cbuiltin& operator=(const Cbuiltin&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant linked of Cjob's group runtime; owned by its holder.
class Clinked {
 public:
  enum class E_outdated : uint32_t {
    ___no = 0,
    ___yes = 1,
  };
  union U_outdated {
    Cno* p_no;
    Cyes* p_yes;
  };

  explicit Clinked(Cjob* holder);
  ~Clinked();
  Clinked(const Clinked&) = delete;
  Clinked& operator=(const Clinked&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
  bool isset_outdated;
  E_outdated state_outdated;
  U_outdated _outdated;  // owned; meaningful only while isset_outdated
  bool isset_version;
  String _version;
};

// Variant no of Clinked's group outdated; owned by its holder.
class Cno {
 public:
  explicit Cno(Clinked* holder);
  ~Cno();
  Cno(const Cno&) = delete;
  Cno& operator=(const Cno&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Clinked* parent;
};

// Variant yes of Clinked's group outdated; owned by its holder.
class Cyes {
 public:
  explicit Cyes(Clinked* holder);
  ~Cyes();
  Cyes(const Cyes&) = delete;
  Cyes& operator=(const Cyes&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Clinked* parent;
};

// Variant none of Cjob's group runtime; owned by its holder.
class Cnone {
 public:
  explicit Cnone(Cjob* holder);
  ~Cnone();
  Cnone(const Cnone&) = delete;
  Cnone& operator=(const Cnone&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant running of Cjob's group state; owned by its holder.
class Crunning__state__job {
 public:
  explicit Crunning__state__job(Cjob* holder);
  ~Crunning__state__job();
  Crunning__state__job(const Crunning__state__job&) = delete;
  Crunning__state__job& operator=(const Crunning__state__job&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant starting of Cjob's group state; owned by its holder.
class Cstarting {
 public:
  explicit Cstarting(Cjob* holder);
  ~Cstarting();
  Cstarting(const Cstarting&) = delete;
  Cstarting& operator=(const Cstarting&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant stopped of Cjob's group state; owned by its holder.
class Cstopped {
 public:
  explicit Cstopped(Cjob* holder);
  ~Cstopped();
  Cstopped(const Cstopped&) = delete;
  Cstopped& operator=(const Cstopped&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant proxy of Cjob's group type; owned by its holder.
class Cproxy {
 public:
  explicit Cproxy(Cjob* holder);
  ~Cproxy();
  Cproxy(const Cproxy&) = delete;
  Cproxy& operator=(const Cproxy&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
  bool isset_name;
  String _name;
};

// Variant scheduler of Cjob's group type; owned by its holder.
class Cscheduler {
 public:
  explicit Cscheduler(Cjob* holder);
  ~Cscheduler();
  Cscheduler(const Cscheduler&) = delete;
  Cscheduler& operator=(const Cscheduler&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
};

// Variant system of Cjob's group type; owned by its holder.
class Csystem__type {
 public:
  explicit Csystem__type(Cjob* holder);
  ~Csystem__type();
  Csystem__type(const Csystem__type&) = delete;
  Csystem__type& operator=(const Csystem__type&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cjob* parent;
  bool isset_name;
  String _name;
};

// Variant stack of Cstatus's group source; owned by its holder.
class Cstack {
 public:
  enum class E_state : uint32_t {
    ___idle = 0,
    ___running = 1,
    ___shutdown = 2,
    ___stopping = 3,
  };
  union U_state {
    Cidle* p_idle;
    Crunning__state__stack* p_running;
    Cshutdown* p_shutdown;
    Cstopping* p_stopping;
  };

  explicit Cstack(Cstatus* holder);
  ~Cstack();
  Cstack(const Cstack&) = delete;
  Cstack& operator=(const Cstack&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstatus* parent;
  bool isset_state;
  E_state state_state;
  U_state _state;  // owned; meaningful only while isset_state
};

// Variant idle of Cstack's group state; owned by its holder.
class Cidle {
 public:
  explicit Cidle(Cstack* holder);
  ~Cidle();
  Cidle(const Cidle&) = delete;
  Cidle& operator=(const Cidle&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack* parent;
};

// Variant running of Cstack's group state; owned by its holder.
class Crunning__state__stack {
 public:
  explicit Crunning__state__stack(Cstack* holder);
  ~Crunning__state__stack();
  Crunning__state__stack(const Crunning__state__stack&) = delete;
  Crunning__state__stack& operator=(const Crunning__state__stack&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack* parent;
};

// Variant shutdown of Cstack's group state; owned by its holder.
class Cshutdown {
 public:
  explicit Cshutdown(Cstack* holder);
  ~Cshutdown();
  Cshutdown(const Cshutdown&) = delete;
  Cshutdown& operator=(const Cshutdown&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack* parent;
};

// Variant stopping of Cstack's group state; owned by its holder.
class Cstopping {
 public:
  explicit Cstopping(Cstack* holder);
  ~Cstopping();
  Cstopping(const Cstopping&) = delete;
  Cstopping& operator=(const Cstopping&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack* parent;
};

// Variant object of Cstack_management_protocol_object's group type; owned by its holder.
class Cobject {
 public:
  explicit Cobject(Cstack_management_protocol_object* holder);
  ~Cobject();
  Cobject(const Cobject&) = delete;
  Cobject& operator=(const Cobject&) = delete;

  void arepropsset() const;
  void iswriteclosed() const;

  int64_t write_handles;
  Cstack_management_protocol_object* parent;
  bool isset_name;
  String _name;
  bool isset_size;
  uint64_t _size;
};

}  // namespace Quorvel::Nstack_management_protocol_object::Imp
