// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_object.json
#include "codec/quorvel/stack_management_protocol_object/imp___serialize_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Quorvel::Nstack_management_protocol_object {

namespace {

constexpr char kFingerprint[] = "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079";

void write_members(Read::Cobject node, Outstream stream) {
  binary_support::write_text(stream, node.get_name());
  binary_support::write_number(stream, node.get_size());
}

void write_members(Read::Cstack node, Outstream stream) {
  node.switchOn_state(
      [&](Read::Cidle) { binary_support::write_size(stream, 0); },
      [&](Read::Crunning__state__stack) { binary_support::write_size(stream, 1); },
      [&](Read::Cshutdown) { binary_support::write_size(stream, 2); },
      [&](Read::Cstopping) { binary_support::write_size(stream, 3); });
}

void write_members(Read::Csystem__type node, Outstream stream) {
  binary_support::write_text(stream, node.get_name());
}

void write_members(Read::Cproxy node, Outstream stream) {
  binary_support::write_text(stream, node.get_name());
}

void write_members(Read::Clinked node, Outstream stream) {
  node.switchOn_outdated(
      [&](Read::Cno) { binary_support::write_size(stream, 0); },
      [&](Read::Cyes) { binary_support::write_size(stream, 1); });
  binary_support::write_text(stream, node.get_version());
}

void write_members(Read::Cjob node, Outstream stream) {
  node.switchOn_runtime(
      [&](Read::Cbuiltin) { binary_support::write_size(stream, 0); },
      [&](Read::Clinked variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      },
      [&](Read::Cnone) { binary_support::write_size(stream, 2); });
  node.switchOn_state(
      [&](Read::Crunning__state__job) { binary_support::write_size(stream, 0); },
      [&](Read::Cstarting) { binary_support::write_size(stream, 1); },
      [&](Read::Cstopped) { binary_support::write_size(stream, 2); });
  node.switchOn_type(
      [&](Read::Cproxy variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Cscheduler) { binary_support::write_size(stream, 1); },
      [&](Read::Csystem__type variant) {
        binary_support::write_size(stream, 2);
        write_members(variant, stream);
      });
}

void write_members(Read::Cstatus node, Outstream stream) {
  node.switchOn_source(
      [&](Read::Cjob variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Cstack variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      });
}

void write_members(Read::Crename node, Outstream stream) {
  binary_support::write_text(stream, node.get_name());
}

void write_members(Read::Clog_record node, Outstream stream) {
  node.switchOn_channel(
      [&](Read::Cerror) { binary_support::write_size(stream, 0); },
      [&](Read::Csystem__channel) { binary_support::write_size(stream, 1); },
      [&](Read::Ctext) { binary_support::write_size(stream, 2); });
  binary_support::write_number(stream, static_cast<uint64_t>(node.get_time()));
  binary_support::write_text(stream, node.get_value());
}

void write_members(Read::Clisting node, Outstream stream) {
  binary_support::write_count(stream, node.imp->_systems.size());
  node.iterate_systems([&](Read::Csystems entry) {
    binary_support::write_text(stream, entry.getKey());
  });
}

void write_members(Read::Cinfo node, Outstream stream) {
  node.switchOn_type(
      [&](Read::Clisting variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Clog_record variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      },
      [&](Read::Crename variant) {
        binary_support::write_size(stream, 2);
        write_members(variant, stream);
      },
      [&](Read::Cstatus variant) {
        binary_support::write_size(stream, 3);
        write_members(variant, stream);
      });
}

void write_members(Read::Cstack_management_protocol_object node, Outstream stream) {
  node.switchOn_type(
      [&](Read::Cend_of_objects) { binary_support::write_size(stream, 0); },
      [&](Read::Cinfo variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      },
      [&](Read::Cobject variant) {
        binary_support::write_size(stream, 2);
        write_members(variant, stream);
      });
}

}  // namespace

void serialize_bin__stack_management_protocol_object(Read::Cstack_management_protocol_object root, Outstream stream) {
  binary_support::write_fingerprint(stream, kFingerprint);
  write_members(root, stream);
}

}  // namespace Quorvel::Nstack_management_protocol_object
