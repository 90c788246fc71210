// The object message: every variant of its nine groups, the suffixed classes, the systems
// collection and the write-closed walk over a deep tree.
#include "quorvel/stack_management_protocol_object/imp___managed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/message_expect.h"

namespace {

using namespace Quorvel::Nstack_management_protocol_object;
using message_test::ExpectError;
using message_test::MisuseOutput;
using Misuse = Imp::DebugPropertyValidationException;
using Owner = ManagedCstack_management_protocol_object;
using WRoot = Write::Cstack_management_protocol_object;
using RRoot = Read::Cstack_management_protocol_object;

// Path text that the duplicate-entry error reports for the systems collection;
// DuplicateKeysAndCreateIfNotExists puts it between quotes to build the whole expected message.
const char kSystemsPath[] = "'stack_management_protocol_object'?'type'*'info'?'type'*'listing'.'systems'";

// Records which of a switchOn_'s callbacks ran. Each callback names the handle class it must
// receive, so a callback list in the wrong order does not compile.
struct Calls {
  // Index of the last callback that ran, or -1 until one runs.
  int called = -1;
  int count = 0;
  template <class Handle>
  std::function<void(Handle)> at(int index) {
    // The callback captures this, so the Calls object must outlive the switchOn_ call; each
    // dispatch lambda below keeps it local and reads the result before returning.
    return [this, index](Handle) {
      called = index;
      ++count;
    };
  }
  // Gives the index only when exactly one callback ran; otherwise it gives a value no tag can
  // equal, e.g. none ran gives -100 and two ran gives -102, so the dispatch check fails visibly.
  int result() const { return count == 1 ? called : -100 - count; }
};

using JobPart = std::function<void(Write::Cjob&)>;
// Default choices for a case that varies a different job group: by the group cases below, builtin
// is runtime tag 0, running is state tag 0 and scheduler is type tag 1.
void builtin(Write::Cjob& job) { job.setto_builtin__runtime(); }
void running(Write::Cjob& job) { job.setto_running__state(); }
void scheduler(Write::Cjob& job) { job.setto_scheduler__type(); }

// Builds root, info, status and job, then makes one choice in each of the job's three groups,
// runtime first, so the job is complete; the job handle is released when the function returns.
void fill_job(WRoot& root, const JobPart& runtime, const JobPart& state, const JobPart& type) {
  Write::Cjob job = root.setto_info__type().setto_status__type().setto_job__source();
  runtime(job);
  state(job);
  type(job);
}

// The caller picks the channel, then time and value are set; a log record given a value but no
// channel is reported as "Property not assigned: _channel" by the misuse probe.
void fill_log_record(WRoot& root, const std::function<void(Write::Clog_record&)>& channel) {
  Write::Clog_record record = root.setto_info__type().setto_log_record__type();
  channel(record);
  record.set_time(212500000000);
  record.set_value("started");
}

// Both the outdated choice and the version are set, because a linked runtime without a version is
// reported as "Property not assigned: _version" by the misuse probe.
void fill_linked(Write::Cjob& job, const std::function<void(Write::Clinked&)>& outdated) {
  Write::Clinked linked = job.setto_linked__runtime();
  outdated(linked);
  linked.set_version("1.2");
}

// Both read helpers follow the path the fill helpers wrote; if a different variant was stored, the
// to_ call throws "casting to invalid state", as ValuesReadBackThroughTheirVariant shows.
Read::Cinfo read_info(RRoot root) { return root.to_info__type(); }
Read::Cjob read_job(RRoot root) { return read_info(root).to_status__type().to_job__source(); }

// One choice group: fill[i] writes a complete tree whose group holds variant i, stored_tag reads
// the raw tag from the implementation node, and dispatch returns the index of the switchOn_
// callback that ran.
struct GroupCase {
  const char* group;
  std::vector<std::function<void(WRoot&)>> fill;  // one per variant, in tag order
  // Reads the imp's state_ field directly, so the stored number is checked separately from the
  // dispatch through switchOn_.
  std::function<uint32_t(RRoot)> stored_tag;
  std::function<int(RRoot)> dispatch;
};

// Nine groups with 3, 4, 3, 2, 3, 3, 3, 2 and 4 variants, so 27 in all, the count the dispatch
// test checks at its end.
std::vector<GroupCase> group_cases() {
  return {
      {"root type",
       {[](WRoot& root) { root.setto_end_of_objects__type(); },
        [](WRoot& root) { root.setto_info__type().setto_rename__type().set_name("web"); },
        [](WRoot& root) {
          // An object needs a name and a size, so both are set.
          Write::Cobject object = root.setto_object__type();
          object.set_name("data/instance.db");
          object.set_size(4096);
        }},
       [](RRoot root) { return static_cast<uint32_t>(root.imp->state_type); },
       [](RRoot root) {
         Calls calls;
         // Callbacks go in tag order; because each at<> names the handle class it expects, a
         // mismatched position would not compile.
         root.switchOn_type(calls.at<Read::Cend_of_objects>(0), calls.at<Read::Cinfo>(1),
                            calls.at<Read::Cobject>(2));
         return calls.result();
       }},
      {"info type",
       {[](WRoot& root) { root.setto_info__type().setto_listing__type(); },
        [](WRoot& root) { fill_log_record(root, [](auto& record) { record.setto_text__channel(); }); },
        [](WRoot& root) { root.setto_info__type().setto_rename__type().set_name(""); },
        [](WRoot& root) { root.setto_info__type().setto_status__type().setto_stack__source().setto_idle__state(); }},
       [](RRoot root) { return static_cast<uint32_t>(read_info(root).imp->state_type); },
       [](RRoot root) {
         Calls calls;
         read_info(root).switchOn_type(calls.at<Read::Clisting>(0), calls.at<Read::Clog_record>(1),
                                       calls.at<Read::Crename>(2), calls.at<Read::Cstatus>(3));
         return calls.result();
       }},
      {"log_record channel",
       {[](WRoot& root) { fill_log_record(root, [](auto& record) { record.setto_error__channel(); }); },
        [](WRoot& root) { fill_log_record(root, [](auto& record) { record.setto_system__channel(); }); },
        [](WRoot& root) { fill_log_record(root, [](auto& record) { record.setto_text__channel(); }); }},
       [](RRoot root) {
         // The channel group lives on the log record, so the read goes through to_log_record__type
         // first.
         return static_cast<uint32_t>(read_info(root).to_log_record__type().imp->state_channel);
       },
       [](RRoot root) {
         Calls calls;
         // Read::Csystem__channel carries a suffix because Read::Csystem__type, a job type
         // variant, exists too.
         read_info(root).to_log_record__type().switchOn_channel(
             calls.at<Read::Cerror>(0), calls.at<Read::Csystem__channel>(1), calls.at<Read::Ctext>(2));
         return calls.result();
       }},
      {"status source",
       {[](WRoot& root) { fill_job(root, builtin, running, scheduler); },
        [](WRoot& root) {
          // A stack source needs its state choice, so one is made in the same chain.
          root.setto_info__type().setto_status__type().setto_stack__source().setto_running__state();
        }},
       [](RRoot root) { return static_cast<uint32_t>(read_info(root).to_status__type().imp->state_source); },
       [](RRoot root) {
         Calls calls;
         read_info(root).to_status__type().switchOn_source(calls.at<Read::Cjob>(0), calls.at<Read::Cstack>(1));
         return calls.result();
       }},
      {"job runtime",
       {[](WRoot& root) { fill_job(root, builtin, running, scheduler); },
        [](WRoot& root) {
          // A linked runtime needs its own outdated choice and version, so fill_linked supplies
          // them.
          fill_job(
              root, [](Write::Cjob& job) { fill_linked(job, [](auto& linked) { linked.setto_no__outdated(); }); },
              running, scheduler);
        },
        [](WRoot& root) { fill_job(root, [](Write::Cjob& job) { job.setto_none__runtime(); }, running, scheduler); }},
       [](RRoot root) { return static_cast<uint32_t>(read_job(root).imp->state_runtime); },
       [](RRoot root) {
         Calls calls;
         read_job(root).switchOn_runtime(calls.at<Read::Cbuiltin>(0), calls.at<Read::Clinked>(1),
                                         calls.at<Read::Cnone>(2));
         return calls.result();
       }},
      {"job state",
       {[](WRoot& root) { fill_job(root, builtin, running, scheduler); },
        [](WRoot& root) { fill_job(root, builtin, [](Write::Cjob& job) { job.setto_starting__state(); }, scheduler); },
        [](WRoot& root) { fill_job(root, builtin, [](Write::Cjob& job) { job.setto_stopped__state(); }, scheduler); }},
       [](RRoot root) { return static_cast<uint32_t>(read_job(root).imp->state_state); },
       [](RRoot root) {
         Calls calls;
         // Running is a job state here and a stack state in the last group, so the two are
         // distinct classes, Crunning__state__job and Crunning__state__stack.
         read_job(root).switchOn_state(calls.at<Read::Crunning__state__job>(0), calls.at<Read::Cstarting>(1),
                                       calls.at<Read::Cstopped>(2));
         return calls.result();
       }},
      {"job type",
       {[](WRoot& root) {
          // Proxy and system job types each need a name, set right after the choice.
          fill_job(root, builtin, running, [](Write::Cjob& job) { job.setto_proxy__type().set_name("edge"); });
        },
        [](WRoot& root) { fill_job(root, builtin, running, scheduler); },
        [](WRoot& root) {
          fill_job(root, builtin, running, [](Write::Cjob& job) { job.setto_system__type().set_name("web"); });
        }},
       [](RRoot root) { return static_cast<uint32_t>(read_job(root).imp->state_type); },
       [](RRoot root) {
         Calls calls;
         read_job(root).switchOn_type(calls.at<Read::Cproxy>(0), calls.at<Read::Cscheduler>(1),
                                      calls.at<Read::Csystem__type>(2));
         return calls.result();
       }},
      {"linked outdated",
       {[](WRoot& root) {
          fill_job(
              root, [](Write::Cjob& job) { fill_linked(job, [](auto& linked) { linked.setto_no__outdated(); }); },
              running, scheduler);
        },
        [](WRoot& root) {
          fill_job(
              root, [](Write::Cjob& job) { fill_linked(job, [](auto& linked) { linked.setto_yes__outdated(); }); },
              running, scheduler);
        }},
       [](RRoot root) { return static_cast<uint32_t>(read_job(root).to_linked__runtime().imp->state_outdated); },
       [](RRoot root) {
         Calls calls;
         read_job(root).to_linked__runtime().switchOn_outdated(calls.at<Read::Cno>(0), calls.at<Read::Cyes>(1));
         return calls.result();
       }},
      {"stack state",
       {[](WRoot& root) { root.setto_info__type().setto_status__type().setto_stack__source().setto_idle__state(); },
        [](WRoot& root) {
          root.setto_info__type().setto_status__type().setto_stack__source().setto_running__state();
        },
        [](WRoot& root) {
          root.setto_info__type().setto_status__type().setto_stack__source().setto_shutdown__state();
        },
        [](WRoot& root) {
          root.setto_info__type().setto_status__type().setto_stack__source().setto_stopping__state();
        }},
       [](RRoot root) {
         // Stack state is read four levels down: info, status, stack source, then its tag.
         return static_cast<uint32_t>(read_info(root).to_status__type().to_stack__source().imp->state_state);
       },
       [](RRoot root) {
         Calls calls;
         read_info(root).to_status__type().to_stack__source().switchOn_state(
             calls.at<Read::Cidle>(0), calls.at<Read::Crunning__state__stack>(1), calls.at<Read::Cshutdown>(2),
             calls.at<Read::Cstopping>(3));
         return calls.result();
       }},
  };
}

// For each variant of each group, a fresh owner is filled, finalized and read back; the stored tag
// and the callback index must both equal the variant's position.
TEST(ObjectVariants, EveryVariantOfEveryGroupDispatchesToItsCallback) {
  int variants = 0;
  for (const GroupCase& c : group_cases()) {
    for (uint32_t tag = 0; tag < c.fill.size(); ++tag) {
      SCOPED_TRACE(std::string(c.group) + " tag " + std::to_string(tag));
      Owner owner;
      {
        // The inner scope releases the write handle before finalize, which otherwise reports
        // "Writable API still open" for the root class.
        WRoot root = owner.as_writeable();
        c.fill[tag](root);
      }
      // Finalize must come before as_readable; the misuse probe shows as_readable on an
      // unfinalized owner failing the meta_data_processed assertion.
      owner.finalize();
      EXPECT_EQ(c.stored_tag(owner.as_readable()), tag);
      EXPECT_EQ(c.dispatch(owner.as_readable()), static_cast<int>(tag));
      ++variants;
    }
  }
  // Guards against a group case or variant silently dropping out of group_cases.
  EXPECT_EQ(variants, 27);
}

TEST(ObjectVariants, ValuesReadBackThroughTheirVariant) {
  Owner owner;
  {
    WRoot root = owner.as_writeable();
    // Every group differs from the defaults: runtime linked with outdated yes, state stopped, type
    // system named "web".
    fill_job(
        root, [](Write::Cjob& job) { fill_linked(job, [](auto& linked) { linked.setto_yes__outdated(); }); },
        [](Write::Cjob& job) { job.setto_stopped__state(); },
        [](Write::Cjob& job) { job.setto_system__type().set_name("web"); });
  }
  owner.finalize();
  Read::Cjob job = read_job(owner.as_readable());
  EXPECT_STREQ(job.to_linked__runtime().get_version(), "1.2");
  EXPECT_STREQ(job.to_system__type().get_name(), "web");
  // A variant's parent is the node holding the group, so the system type's parent is the job
  // itself.
  EXPECT_EQ(job.to_system__type().getParent().imp, job.imp);
  // Three steps up: job to status, status to info, info to the owner's root.
  EXPECT_EQ(job.getParent().getParent().getParent().imp, owner.root.get());
  // Reading a variant that was not stored is an Error of kind 6: proxy and running were not
  // chosen, and the root holds info, not object.
  ExpectError([&] { job.to_proxy__type(); }, 6, "casting to invalid state");
  ExpectError([&] { job.to_running__state(); }, 6, "casting to invalid state");
  ExpectError([&] { owner.as_readable().to_object__type(); }, 6, "casting to invalid state");
}

TEST(ObjectVariants, RunningIsADifferentClassAndTagPerHolder) {
  Owner with_job;
  Owner with_stack;
  {
    WRoot root = with_job.as_writeable();
    Write::Cjob job = root.setto_info__type().setto_status__type().setto_job__source();
    job.setto_builtin__runtime();
    // On a group not yet set, to_ makes the choice as setto_ would; the state tag is 0 under a job
    // but 1 under a stack.
    Write::Crunning__state__job state = job.to_running__state();
    EXPECT_EQ(static_cast<uint32_t>(job.imp->state_state), 0u);
    EXPECT_EQ(state.imp->parent, job.imp);
    // Completing the job's type group lets with_job finalize without a misuse.
    job.to_scheduler__type();
  }
  {
    WRoot root = with_stack.as_writeable();
    Write::Cstack stack = root.setto_info__type().setto_status__type().setto_stack__source();
    Write::Crunning__state__stack state = stack.to_running__state();
    EXPECT_EQ(static_cast<uint32_t>(stack.imp->state_state), 1u);
    EXPECT_EQ(state.imp->parent, stack.imp);
  }
  // Both state handles ended with their scopes, so both finalize calls find nothing open.
  with_job.finalize();
  with_stack.finalize();
}

TEST(ObjectWrite, ChoosingTwiceAndMovingToAnotherVariant) {
  Owner owner;
  {
    WRoot root = owner.as_writeable();
    Write::Cobject object = root.setto_object__type();
    object.set_name("instance.db");
    object.set_size(1);
    {
      // to_ on the variant already chosen returns the same node and adds a second write handle.
      Write::Cobject again = root.to_object__type();
      EXPECT_EQ(again.imp, object.imp);
      EXPECT_EQ(object.imp->write_handles, 2);
    }
    // Reaching another variant with to_ is an Error of kind 6, while choosing again with setto_ or
    // setting a field twice is a misuse that prints its line and throws Misuse.
    ExpectError([&] { root.to_info__type(); }, 6, "state group already set to other state");
    EXPECT_EQ(MisuseOutput<Misuse>([&] { root.setto_info__type(); }), "Reassigning property: _type\n");
    EXPECT_EQ(MisuseOutput<Misuse>([&] { object.set_name("other"); }), "Reassigning property: _name\n");
  }
  // The failed attempts leave the first choice and its values as they were.
  owner.finalize();
  Read::Cobject object = owner.as_readable().to_object__type();
  EXPECT_STREQ(object.get_name(), "instance.db");
  EXPECT_EQ(object.get_size(), 1u);
}

TEST(ObjectWrite, SizeIsNaturalAndTimeTakesEveryValue) {
  Owner owner;
  Write::Cobject object = owner.as_writeable().setto_object__type();
  object.set_name("x");
  // Size is a natural number, so 0 is an Error of kind 5.
  ExpectError([&] { object.set_size(0); }, 5, "illegal value for natural number");
  // The rejected 0 still leaves _size marked as assigned, so even a legal second value is reported
  // as a reassignment.
  EXPECT_EQ(MisuseOutput<Misuse>([&] { object.set_size(1); }), "Reassigning property: _size\n");

  Owner largest;
  {
    Write::Cobject other = largest.as_writeable().setto_object__type();
    other.set_name("y");
    // The top of the range is accepted: size runs from 1 to UINT64_MAX.
    other.set_size(UINT64_MAX);
  }
  largest.finalize();
  EXPECT_EQ(largest.as_readable().to_object__type().get_size(), UINT64_MAX);

  // Time is a signed 64-bit value: zero, negatives and both extremes round-trip unchanged.
  for (int64_t time : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX, int64_t{210866760000}}) {
    SCOPED_TRACE(time);
    Owner log;
    {
      Write::Clog_record record = log.as_writeable().setto_info__type().setto_log_record__type();
      record.setto_error__channel();
      record.set_time(time);
      // Setting the same time again still counts as a reassignment.
      EXPECT_EQ(MisuseOutput<Misuse>([&] { record.set_time(time); }), "Reassigning property: _time\n");
      // An empty value is accepted and reads back as "".
      record.set_value("");
    }
    log.finalize();
    Read::Clog_record record = read_info(log.as_readable()).to_log_record__type();
    EXPECT_EQ(record.get_time(), time);
    EXPECT_STREQ(record.get_value(), "");
  }
}

// Collects the keys through the public iteration and checks on the way that every entry's parent
// is the listing.
std::vector<std::string> system_keys(RRoot root) {
  std::vector<std::string> keys;
  Read::Clisting listing = read_info(root).to_listing__type();
  listing.iterate_systems([&](Read::Csystems entry) {
    EXPECT_EQ(entry.getParent().imp, listing.imp);
    keys.push_back(entry.getKey());
  });
  return keys;
}

// Keys come back ordered by unsigned byte value: "" first, uppercase "Zed" (0x5A) before "api",
// and the key starting with byte 200 after "z" (0x7A).
TEST(ObjectSystems, IterateInByteOrderWhateverTheInsertionOrder) {
  // A key whose first byte is above 127, so a signed comparison would put it first instead of
  // last.
  const char high[] = {static_cast<char>(200), 'a', 0};
  Owner owner;
  {
    Write::Clisting listing = owner.as_writeable().setto_info__type().setto_listing__type();
    for (const char* key : {"web", high, "api", "Zed", "z", ""}) listing.createEntryIn_systems(key);
  }
  owner.finalize();
  EXPECT_EQ(system_keys(owner.as_readable()),
            (std::vector<std::string>{"", "Zed", "api", "web", "z", high}));

  std::vector<std::string> keys;
  // Reaches the implementation listing through the raw union pointers to test its own iteration
  // and lookup.
  Imp::Clisting* listing = owner.root->_type.p_info->_type.p_listing;
  listing->_systems_iterate([&](const char* key, Imp::Csystems* entry) {
    // EXPECT_EQ on two const char* compares pointers, so the key passed to the callback must be
    // the entry's stored string itself, not a copy.
    EXPECT_EQ(key, entry->key.get_unmanaged_string());
    keys.push_back(key);
  });
  EXPECT_EQ(keys.size(), 6u);
  EXPECT_EQ(listing->_systems_findEntry("api")->parent, listing);
  // A missing key on the implementation lookup is an Error of kind 0.
  ExpectError([&] { listing->_systems_findEntry("db"); }, 0, "entry not found: 'db' at path ''systems''");
}

TEST(ObjectSystems, DuplicateKeysAndCreateIfNotExists) {
  Owner owner;
  {
    Write::Clisting listing = owner.as_writeable().setto_info__type().setto_listing__type();
    // The second call finds "web" and returns the same node, so the node then counts two write
    // handles.
    Write::Csystems first = listing.createEntryIfNotExistsIn_systems("web");
    Write::Csystems second = listing.createEntryIfNotExistsIn_systems("web");
    EXPECT_EQ(first.imp, second.imp);
    EXPECT_EQ(first.imp->write_handles, 2);
    // createEntryIn_systems on an existing key is an Error of kind 1 naming the full path.
    ExpectError([&] { listing.createEntryIn_systems("web"); }, 1,
                std::string("entry already exists: 'web' at path '") + kSystemsPath + "'");
  }
  owner.finalize();
  EXPECT_EQ(system_keys(owner.as_readable()), std::vector<std::string>{"web"});

  Owner empty;
  // The temporary handle ends with this statement, so finalize finds nothing open.
  empty.as_writeable().setto_info__type().setto_listing__type();
  empty.finalize();
  // A listing with no entries iterates zero times.
  EXPECT_TRUE(system_keys(empty.as_readable()).empty());
}

// Each case keeps handles of a complete tree open across finalize and returns what finalize
// printed; the handles are released afterwards.
TEST(ObjectChecks, FinalizeNamesTheFirstOpenNodeDepthFirst) {
  // Captures what finalize prints and expects it to throw Misuse.
  auto finalize = [](Owner& owner) { return MisuseOutput<Misuse>([&] { owner.finalize(); }); };
  auto open_job = [](Owner& owner) {
    return owner.as_writeable().setto_info__type().setto_status__type().setto_job__source();
  };
  struct Case {
    const char* name;
    std::function<std::string(Owner&)> run;
    const char* expected;
  };
  const Case cases[] = {
      {"job below passing root, info and status, before its own children",
       [&](Owner& owner) {
         // Root, info and status handles are already released while job and its builtin child stay
         // open; Cjob is named because the walk reaches a node before its children.
         Write::Cjob job = open_job(owner);
         Write::Cbuiltin runtime = job.setto_builtin__runtime();
         job.setto_running__state();
         job.setto_scheduler__type();
         return finalize(owner);
       },
       "Writable API still open: Cjob\n"},
      {"state group before type group",
       [&](Owner& owner) {
         // The optionals keep the proxy and starting handles open after the job handle ends with
         // its scope.
         std::optional<Write::Cproxy> proxy;
         std::optional<Write::Cstarting> starting;
         {
           Write::Cjob job = open_job(owner);
           job.setto_none__runtime();
           proxy.emplace(job.setto_proxy__type());
           proxy->set_name("edge");
           // Proxy was created first, yet Cstarting is named, so the walk visits the state group
           // before the type group.
           starting.emplace(job.setto_starting__state());
         }
         return finalize(owner);
       },
       "Writable API still open: Cstarting\n"},
      {"suffixed class name",
       [&](Owner& owner) {
         // The name printed is the suffixed class name.
         Write::Crunning__state__stack state =
             owner.as_writeable().setto_info__type().setto_status__type().setto_stack__source().setto_running__state();
         return finalize(owner);
       },
       "Writable API still open: Crunning__state__stack\n"},
      {"object",
       [&](Owner& owner) {
         Write::Cobject object = owner.as_writeable().setto_object__type();
         object.set_name("a");
         object.set_size(3);
         return finalize(owner);
       },
       "Writable API still open: Cobject\n"},
      {"entries in key order, not creation order",
       [&](Owner& owner) {
         // web is created first and stays open with one handle, yet api is reported because
         // entries are walked in key order.
         std::optional<Write::Csystems> web;
         {
           Write::Clisting listing = owner.as_writeable().setto_info__type().setto_listing__type();
           web.emplace(listing.createEntryIn_systems("web"));
           listing.createEntryIn_systems("api");
         }
         // No API call drives a count below 0; forge one.
         Imp::Csystems* api = owner.root->_type.p_info->_type.p_listing->_systems.find("api")->second.get();
         // A negative handle count prints a different line from an open handle.
         api->write_handles = -1;
         std::string printed = finalize(owner);
         // Restored so the finalize after the case, once web's handle has been released, finds
         // nothing wrong.
         api->write_handles = 0;
         return printed;
       },
       "Invalid constructor usage: Csystems\n"},
  };
  // Each case runs on a fresh owner; its handles end when run returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    EXPECT_EQ(c.run(owner), c.expected);
    // A finalize that failed leaves the owner unprocessed.
    EXPECT_FALSE(owner.meta_data_processed);
    // With the case's handles released, this second finalize succeeds.
    owner.finalize();
  }
}

}  // namespace
