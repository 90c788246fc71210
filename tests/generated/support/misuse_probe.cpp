// Runs one builder misuse that ends the process, named by the only argument, so that a test can
// watch it from outside with standard output on a pipe.
#include <cstdio>
#include <cstring>

#include "image/vantor_protocol_reply/imp___managed.h"
#include "image/vantor_protocol_request/imp___managed.h"
#include "quorvel/stack_management_protocol_command/imp___managed.h"
#include "quorvel/stack_management_protocol_object/imp___managed.h"

namespace {

namespace command = Quorvel::Nstack_management_protocol_command;
namespace object = Quorvel::Nstack_management_protocol_object;
namespace request = Image::Nvantor_protocol_request;
namespace reply = Image::Nvantor_protocol_reply;

// A name matched against the only argument and a misuse expected to end the process; misuse_test
// lists the output each one must print.
struct Probe {
  const char* name;
  void (*run)();
};

// Each probe leaves a builder misuse uncaught, so it should never reach the "probe survived" line
// in main.
const Probe kProbes[] = {
    {"command-root-without-variant",
     [] {
       command::ManagedCstack_management_protocol_command owner;
       // The root handle is discarded at once with no variant chosen; misuse_test expects
       // "Property not assigned: _type".
       owner.as_writeable();
     }},
    {"command-read-log-without-records",
     [] {
       command::ManagedCstack_management_protocol_command owner;
       command::Write::Cstack_management_protocol_command root = owner.as_writeable();
       // Read_log is chosen but its records are never set; the output expected is "Property not
       // assigned: _records".
       root.setto_read_log__type();
     }},
    {"command-assignment-releases-old-node",
     [] {
       command::ManagedCstack_management_protocol_command first;
       command::ManagedCstack_management_protocol_command second;
       command::Write::Cstack_management_protocol_command first_root = first.as_writeable();
       command::Write::Cstack_management_protocol_command second_root = second.as_writeable();
       command::Write::Cread_log incomplete = first_root.setto_read_log__type();
       command::Write::Cread_log complete = second_root.setto_read_log__type();
       complete.set_records(1);
       // Assigning over incomplete releases the node it held, which still lacks records; only the
       // _records line is expected, so "assignment returned" must not print.
       incomplete = complete;
       std::puts("assignment returned");
     }},
    {"command-second-variant-uncaught",
     [] {
       command::ManagedCstack_management_protocol_command owner;
       command::Write::Cstack_management_protocol_command root = owner.as_writeable();
       root.setto_start__type();
       // The second choice throws its misuse outside any catch, so the process ends after printing
       // the reassignment line.
       root.setto_stop__type();
     }},
    {"command-as-readable-before-finalize",
     [] {
       command::ManagedCstack_management_protocol_command owner;
       owner.as_writeable().setto_start__type();
       // Reading before finalize fails an assertion, which prints nothing on standard output.
       owner.as_readable();
     }},
    {"request-rename-without-new-name",
     [] {
       request::ManagedCvantor_protocol_request owner;
       owner.as_writeable().setto_rename__type().set_old_name("web");
     }},
    {"request-rename-without-old-name",
     [] {
       request::ManagedCvantor_protocol_request owner;
       owner.as_writeable().setto_rename__type().set_new_name("web");
     }},
    {"request-upload-without-image-size",
     [] {
       request::ManagedCvantor_protocol_request owner;
       owner.as_writeable().setto_upload__type().set_stack_name("web");
     }},
    {"request-finalize-open-uncaught",
     [] {
       request::ManagedCvantor_protocol_request owner;
       request::Write::Cvantor_protocol_request root = owner.as_writeable();
       root.setto_list__type();
       // Finalize runs while the root handle is still open, with nothing to catch its misuse.
       owner.finalize();
     }},
    {"object-log-record-empty",
     [] {
       object::ManagedCstack_management_protocol_object owner;
       object::Write::Cstack_management_protocol_object root = owner.as_writeable();
       // The value is set but the log record's channel never is.
       root.setto_info__type().setto_log_record__type().set_value("x");
     }},
    {"object-job-without-state",
     [] {
       object::ManagedCstack_management_protocol_object owner;
       object::Write::Cstack_management_protocol_object root = owner.as_writeable();
       object::Write::Cjob job = root.setto_info__type().setto_status__type().setto_job__source();
       job.setto_builtin__runtime();
       // Runtime and type are chosen, but the job's state is not.
       job.setto_proxy__type().set_name("edge");
     }},
    {"object-linked-without-version",
     [] {
       object::ManagedCstack_management_protocol_object owner;
       object::Write::Cstack_management_protocol_object root = owner.as_writeable();
       object::Write::Cjob job = root.setto_info__type().setto_status__type().setto_job__source();
       // The outdated choice is made, but the linked runtime's version is never set.
       job.setto_linked__runtime().setto_yes__outdated();
     }},
    {"reply-failure-without-reason",
     [] {
       reply::ManagedCvantor_protocol_reply owner;
       owner.as_writeable().setto_failure__status();
     }},
};

}  // namespace

// Returns 2 for a wrong argument count or an unknown name; a probe that returns prints "probe
// survived" and exits 0, which misuse_test treats as a failure.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (const Probe& probe : kProbes) {
    if (std::strcmp(probe.name, argv[1]) == 0) {
      probe.run();
      std::puts("probe survived");
      return 0;
    }
  }
  return 2;
}
