// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "image/vantor_protocol_request/imp___serialize_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Image::Nvantor_protocol_request {

namespace {

constexpr char kFingerprint[] = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

void write_members(Read::Cupload node, Outstream stream) {
  binary_support::write_number(stream, node.get_image_size());
  binary_support::write_text(stream, node.get_stack_name());
}

void write_members(Read::Cselect node, Outstream stream) {
  binary_support::write_text(stream, node.get_stack_name());
}

void write_members(Read::Crename node, Outstream stream) {
  binary_support::write_text(stream, node.get_new_name());
  binary_support::write_text(stream, node.get_old_name());
}

void write_members(Read::Cdelete node, Outstream stream) {
  binary_support::write_text(stream, node.get_stack_name());
}

void write_members(Read::Cvantor_protocol_request node, Outstream stream) {
  node.switchOn_type(
      [&](Read::Cdelete variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Clist) { binary_support::write_size(stream, 1); },
      [&](Read::Crename variant) {
        binary_support::write_size(stream, 2);
        write_members(variant, stream);
      },
      [&](Read::Cselect variant) {
        binary_support::write_size(stream, 3);
        write_members(variant, stream);
      },
      [&](Read::Cupload variant) {
        binary_support::write_size(stream, 4);
        write_members(variant, stream);
      });
}

}  // namespace

void serialize_bin__vantor_protocol_request(Read::Cvantor_protocol_request root, Outstream stream) {
  binary_support::write_fingerprint(stream, kFingerprint);
  write_members(root, stream);
}

}  // namespace Image::Nvantor_protocol_request
