#include "korrin/app_server/wire.h"

#include <functional>
#include <memory>

#include "codec/test_codec.h"
#include "toolbox/basic_types.h"

namespace korrin_test::wire {

namespace {

namespace object_msg = Quorvel::Nstack_management_protocol_object;
namespace command_msg = Quorvel::Nstack_management_protocol_command;
namespace request_msg = Image::Nvantor_protocol_request;
namespace reply_msg = Image::Nvantor_protocol_reply;

using ObjectRoot = object_msg::Write::Cstack_management_protocol_object;
using ReplyRoot = reply_msg::Write::Cvantor_protocol_reply;

// The fill callback chooses the root's branch and sets its fields.
Bytes build_object(const std::function<void(ObjectRoot)>& fill) {
  return object_msg::encode_stack_management_protocol_object(fill);
}

Bytes build_reply(const std::function<void(ReplyRoot)>& fill) { return reply_msg::encode_vantor_protocol_reply(fill); }

// Several builders share this info branch: stack status, job status, log records, rename and
// listing.
object_msg::Write::Cinfo info(ObjectRoot root) { return root.setto_info__type(); }

}  // namespace

Bytes reply_names(const std::vector<std::string>& names) {
  return build_reply([&names](ReplyRoot root) {
    // Entries are created in the order of names, so the wire order matches the vector's order.
    reply_msg::Write::Cdata data = root.setto_success__status().setto_data__type();
    for (const std::string& name : names) data.createEntryIn_stack_names(name.c_str());
  });
}

Bytes reply_empty() {
  return build_reply([](ReplyRoot root) { root.setto_success__status().setto_empty__type(); });
}

Bytes reply_failure(const std::string& reason) {
  return build_reply([&reason](ReplyRoot root) { root.setto_failure__status().set_reason(reason.c_str()); });
}

Bytes reply_upgrade() {
  return build_reply([](ReplyRoot root) { root.setto_upgrade__status(); });
}

Bytes stack_status(StackState state) {
  return build_object([state](ObjectRoot root) {
    // Each StackState value maps to exactly one state setter on the stack source.
    object_msg::Write::Cstack stack = info(root).setto_status__type().setto_stack__source();
    switch (state) {
      case StackState::idle: stack.setto_idle__state(); break;
      case StackState::running: stack.setto_running__state(); break;
      case StackState::shutdown: stack.setto_shutdown__state(); break;
      case StackState::stopping: stack.setto_stopping__state(); break;
    }
  });
}

Bytes job_status(const Job& job) {
  // Runtime, state and type are each chosen by their own switch. Version and outdated are written
  // only for a linked runtime, and a scheduler gets no name. For example, demo_main's "orders" job
  // writes linked, outdated no and version "4.2.1".
  return build_object([&job](ObjectRoot root) {
    object_msg::Write::Cjob node = info(root).setto_status__type().setto_job__source();
    switch (job.runtime) {
      case JobRuntime::builtin: node.setto_builtin__runtime(); break;
      case JobRuntime::linked: {
        object_msg::Write::Clinked linked = node.setto_linked__runtime();
        if (job.outdated) {
          linked.setto_yes__outdated();
        } else {
          linked.setto_no__outdated();
        }
        linked.set_version(job.version.c_str());
        break;
      }
      case JobRuntime::none: node.setto_none__runtime(); break;
    }
    switch (job.state) {
      case JobState::running: node.setto_running__state(); break;
      case JobState::starting: node.setto_starting__state(); break;
      case JobState::stopped: node.setto_stopped__state(); break;
    }
    switch (job.type) {
      case JobType::proxy: node.setto_proxy__type().set_name(job.name.c_str()); break;
      case JobType::scheduler: node.setto_scheduler__type(); break;
      case JobType::system: node.setto_system__type().set_name(job.name.c_str()); break;
    }
  });
}

Bytes log_record(Channel channel, int64_t julian_time, const std::string& value) {
  return build_object([&](ObjectRoot root) {
    object_msg::Write::Clog_record record = info(root).setto_log_record__type();
    switch (channel) {
      case Channel::error: record.setto_error__channel(); break;
      case Channel::system: record.setto_system__channel(); break;
      case Channel::text: record.setto_text__channel(); break;
    }
    // The time is in Julian seconds, the scale of kUnixEpochJulian; demo_main gets it by adding
    // that constant to time().
    record.set_time(julian_time);
    record.set_value(value.c_str());
  });
}

Bytes rename(const std::string& name) {
  return build_object([&name](ObjectRoot root) { info(root).setto_rename__type().set_name(name.c_str()); });
}

Bytes listing(const std::vector<std::string>& systems) {
  return build_object([&systems](ObjectRoot root) {
    object_msg::Write::Clisting node = info(root).setto_listing__type();
    for (const std::string& system : systems) node.createEntryIn_systems(system.c_str());
  });
}

Bytes object(const std::string& name, uint64_t size) {
  return build_object([&](ObjectRoot root) {
    // The size announced here is followed by that many raw bytes from the caller, as in
    // demo_main's instance_download answer and the download scripts.
    object_msg::Write::Cobject node = root.setto_object__type();
    node.set_name(name.c_str());
    node.set_size(size);
  });
}

Bytes end_of_objects() {
  return build_object([](ObjectRoot root) { root.setto_end_of_objects__type(); });
}

std::string describe_request(const Bytes& payload) {
  std::unique_ptr<request_msg::ManagedCvantor_protocol_request> owner;
  try {
    // A payload that cannot be decoded throws Error; its message becomes the line, so the script
    // can answer with reply_failure instead of dropping the connection.
    owner = request_msg::decode_vantor_protocol_request(payload);
  } catch (const Error& error) {
    return std::string("undecodable: ") + error.message;
  }
  std::string line;
  owner->as_readable().switchOn_type(
      [&line](request_msg::Read::Cdelete node) { line = std::string("delete ") + node.get_stack_name(); },
      [&line](request_msg::Read::Clist) { line = "list"; },
      [&line](request_msg::Read::Crename node) {
        // demo_main finds " -> " to take the new name, which it then greets the client with.
        line = std::string("rename ") + node.get_old_name() + " -> " + node.get_new_name();
      },
      [&line](request_msg::Read::Cselect node) { line = std::string("select ") + node.get_stack_name(); },
      [&line](request_msg::Read::Cupload node) {
        // The size is the last field, after the last blank, so demo_main uses rfind(' ') to find
        // it: "upload web 4096" gives the name "web" and the size 4096.
        line = std::string("upload ") + node.get_stack_name() + " " + std::to_string(node.get_image_size());
      });
  return line;
}

std::string describe_command(const Bytes& payload) {
  std::unique_ptr<command_msg::ManagedCstack_management_protocol_command> owner;
  try {
    owner = command_msg::decode_stack_management_protocol_command(payload);
  } catch (const Error& error) {
    return std::string("undecodable: ") + error.message;
  }
  std::string line;
  owner->as_readable().switchOn_type(
      [&line](command_msg::Read::Cinstance_download node) {
        // The prefix is 18 bytes long, which is exactly what demo_main strips with substr(18) to
        // get the system name.
        line = std::string("instance_download ") + node.get_system_name();
      },
      [&line](command_msg::Read::Cread_log node) { line = "read_log " + std::to_string(node.get_records()); },
      [&line](command_msg::Read::Crestart node) { line = std::string("restart ") + node.get_system_name(); },
      [&line](command_msg::Read::Crunenv_update) { line = "runenv_update"; },
      [&line](command_msg::Read::Cstart) { line = "start"; },
      [&line](command_msg::Read::Cstop) { line = "stop"; },
      [&line](command_msg::Read::Cupgrade node) { line = std::string("upgrade ") + node.get_system_name(); });
  return line;
}

}  // namespace korrin_test::wire
