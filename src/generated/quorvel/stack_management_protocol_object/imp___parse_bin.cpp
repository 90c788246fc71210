// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Quorvel::Nstack_management_protocol_object {

namespace {

constexpr char kFingerprint[] = "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079";

void read_members(Write::Cobject& node, Instream stream) {
  node.set_name(binary_support::read_text(stream).c_str());
  node.set_size(binary_support::read_number(stream));
}

void read_members(Write::Cstack& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0:  // idle
      node.setto_idle__state();
      break;
    case 1:  // running
      node.setto_running__state();
      break;
    case 2:  // shutdown
      node.setto_shutdown__state();
      break;
    case 3:  // stopping
      node.setto_stopping__state();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
}

void read_members(Write::Csystem__type& node, Instream stream) {
  node.set_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cproxy& node, Instream stream) {
  node.set_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Clinked& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0:  // no
      node.setto_no__outdated();
      break;
    case 1:  // yes
      node.setto_yes__outdated();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
  node.set_version(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cjob& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0:  // builtin
      node.setto_builtin__runtime();
      break;
    case 1: {  // linked
      Write::Clinked variant = node.setto_linked__runtime();
      read_members(variant, stream);
      break;
    }
    case 2:  // none
      node.setto_none__runtime();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
  switch (binary_support::read_size(stream)) {
    case 0:  // running
      node.setto_running__state();
      break;
    case 1:  // starting
      node.setto_starting__state();
      break;
    case 2:  // stopped
      node.setto_stopped__state();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
  switch (binary_support::read_size(stream)) {
    case 0: {  // proxy
      Write::Cproxy variant = node.setto_proxy__type();
      read_members(variant, stream);
      break;
    }
    case 1:  // scheduler
      node.setto_scheduler__type();
      break;
    case 2: {  // system
      Write::Csystem__type variant = node.setto_system__type();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

void read_members(Write::Cstatus& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // job
      Write::Cjob variant = node.setto_job__source();
      read_members(variant, stream);
      break;
    }
    case 1: {  // stack
      Write::Cstack variant = node.setto_stack__source();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

void read_members(Write::Crename& node, Instream stream) {
  node.set_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Clog_record& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0:  // error
      node.setto_error__channel();
      break;
    case 1:  // system
      node.setto_system__channel();
      break;
    case 2:  // text
      node.setto_text__channel();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
  node.set_time(static_cast<int64_t>(binary_support::read_number(stream)));
  node.set_value(binary_support::read_text(stream).c_str());
}

void read_members(Write::Clisting& node, Instream stream) {
  for (uint32_t left = binary_support::read_size(stream); left > 0; --left) {
    node.createEntryIn_systems(binary_support::read_text(stream).c_str());
  }
}

void read_members(Write::Cinfo& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // listing
      Write::Clisting variant = node.setto_listing__type();
      read_members(variant, stream);
      break;
    }
    case 1: {  // log_record
      Write::Clog_record variant = node.setto_log_record__type();
      read_members(variant, stream);
      break;
    }
    case 2: {  // rename
      Write::Crename variant = node.setto_rename__type();
      read_members(variant, stream);
      break;
    }
    case 3: {  // status
      Write::Cstatus variant = node.setto_status__type();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

void read_members(Write::Cstack_management_protocol_object& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0:  // end_of_objects
      node.setto_end_of_objects__type();
      break;
    case 1: {  // info
      Write::Cinfo variant = node.setto_info__type();
      read_members(variant, stream);
      break;
    }
    case 2: {  // object
      Write::Cobject variant = node.setto_object__type();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

}  // namespace

void load_bin__stack_management_protocol_object(Write::Cstack_management_protocol_object root, Instream stream) {
  binary_support::read_fingerprint(stream, kFingerprint);
  read_members(root, stream);
  binary_support::read_end(stream);
}

}  // namespace Quorvel::Nstack_management_protocol_object
