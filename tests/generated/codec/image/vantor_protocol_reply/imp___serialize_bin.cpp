// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "codec/image/vantor_protocol_reply/imp___serialize_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Image::Nvantor_protocol_reply {

namespace {

constexpr char kFingerprint[] = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

void write_members(Read::Cdata node, Outstream stream) {
  binary_support::write_count(stream, node.imp->_stack_names.size());
  node.iterate_stack_names([&](Read::Cstack_names entry) {
    binary_support::write_text(stream, entry.getKey());
  });
}

void write_members(Read::Csuccess node, Outstream stream) {
  node.switchOn_type(
      [&](Read::Cdata variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Cempty) { binary_support::write_size(stream, 1); });
}

void write_members(Read::Cfailure node, Outstream stream) {
  binary_support::write_text(stream, node.get_reason());
}

void write_members(Read::Cvantor_protocol_reply node, Outstream stream) {
  node.switchOn_status(
      [&](Read::Cfailure variant) {
        binary_support::write_size(stream, 0);
        write_members(variant, stream);
      },
      [&](Read::Csuccess variant) {
        binary_support::write_size(stream, 1);
        write_members(variant, stream);
      },
      [&](Read::Cupgrade) { binary_support::write_size(stream, 2); });
}

}  // namespace

void serialize_bin__vantor_protocol_reply(Read::Cvantor_protocol_reply root, Outstream stream) {
  binary_support::write_fingerprint(stream, kFingerprint);
  write_members(root, stream);
}

}  // namespace Image::Nvantor_protocol_reply
