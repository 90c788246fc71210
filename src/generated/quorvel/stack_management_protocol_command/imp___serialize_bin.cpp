// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/stack_management_protocol_command.json
#include "quorvel/stack_management_protocol_command/imp___serialize_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Quorvel::Nstack_management_protocol_command {

namespace {

constexpr char kFingerprint[] = "d33ba4801bba24bc3feffaee130e90041c0bb0eeb6fae8f872ccb983fde0a079";

void write_members(Read::Cupgrade node, Outstream stream) {
  binary_support::write_text(stream, node.get_system_name());
}

void write_members(Read::Crestart node, Outstream stream) {
  binary_support::write_text(stream, node.get_system_name());
}

void write_members(Read::Cread_log node, Outstream stream) {
  binary_support::write_number(stream, node.get_records());
}

void write_members(Read::Cinstance_download node, Outstream stream) {
  binary_support::write_text(stream, node.get_system_name());
}

void write_members(Read::Cstack_management_protocol_command node, Outstream stream) {
  node.switchOn_type(
      [&](Read::Cinstance_download variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Cread_log variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      },
      [&](Read::Crestart variant) {
        binary_support::write_size(stream, 2);
        write_members(variant, stream);
      },
      [&](Read::Crunenv_update) { binary_support::write_size(stream, 3); },
      [&](Read::Cstart) { binary_support::write_size(stream, 4); },
      [&](Read::Cstop) { binary_support::write_size(stream, 5); },
      [&](Read::Cupgrade variant) {
        binary_support::write_size(stream, 6);
        write_members(variant, stream);
      });
}

}  // namespace

void serialize_bin__stack_management_protocol_command(Read::Cstack_management_protocol_command root, Outstream stream) {
  binary_support::write_fingerprint(stream, kFingerprint);
  write_members(root, stream);
}

}  // namespace Quorvel::Nstack_management_protocol_command
