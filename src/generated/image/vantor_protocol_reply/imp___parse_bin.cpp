// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_reply.json
#include "image/vantor_protocol_reply/imp___parse_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Image::Nvantor_protocol_reply {

namespace {

constexpr char kFingerprint[] = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

void read_members(Write::Cdata& node, Instream stream) {
  for (uint32_t left = binary_support::read_size(stream); left > 0; --left) {
    node.createEntryIn_stack_names(binary_support::read_text(stream).c_str());
  }
}

void read_members(Write::Csuccess& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // data
      Write::Cdata variant = node.setto_data__type();
      read_members(variant, stream);
      break;
    }
    case 1:  // empty
      node.setto_empty__type();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
}

void read_members(Write::Cfailure& node, Instream stream) {
  node.set_reason(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cvantor_protocol_reply& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // failure
      Write::Cfailure variant = node.setto_failure__status();
      read_members(variant, stream);
      break;
    }
    case 1: {  // success
      Write::Csuccess variant = node.setto_success__status();
      read_members(variant, stream);
      break;
    }
    case 2:  // upgrade
      node.setto_upgrade__status();
      break;
    default:
      binary_support::fail_unknown_tag();
  }
}

}  // namespace

void load_bin__vantor_protocol_reply(Write::Cvantor_protocol_reply root, Instream stream) {
  binary_support::read_fingerprint(stream, kFingerprint);
  read_members(root, stream);
  binary_support::read_end(stream);
}

}  // namespace Image::Nvantor_protocol_reply
