// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "codec/quorvel/stack_management_protocol_command/imp___parse_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Quorvel::Nstack_management_protocol_command {

namespace {

constexpr char kFingerprint[] = "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079";

void read_members(Write::Cupgrade& node, Instream stream) {
  node.set_system_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Crestart& node, Instream stream) {
  node.set_system_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cread_log& node, Instream stream) {
  node.set_records(binary_support::read_number(stream));
}

void read_members(Write::Cinstance_download& node, Instream stream) {
  node.set_system_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cstack_management_protocol_command& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // instance_download
      Write::Cinstance_download variant = node.setto_instance_download__type();
      read_members(variant, stream);
      break;
    }
    case 1: {  // read_log
      Write::Cread_log variant = node.setto_read_log__type();
      read_members(variant, stream);
      break;
    }
    case 2: {  // restart
      Write::Crestart variant = node.setto_restart__type();
      read_members(variant, stream);
      break;
    }
    case 3:  // runenv_update
      node.setto_runenv_update__type();
      break;
    case 4:  // start
      node.setto_start__type();
      break;
    case 5:  // stop
      node.setto_stop__type();
      break;
    case 6: {  // upgrade
      Write::Cupgrade variant = node.setto_upgrade__type();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

}  // namespace

void load_bin__stack_management_protocol_command(Write::Cstack_management_protocol_command root, Instream stream) {
  binary_support::read_fingerprint(stream, kFingerprint);
  read_members(root, stream);
  binary_support::read_end(stream);
}

}  // namespace Quorvel::Nstack_management_protocol_command
