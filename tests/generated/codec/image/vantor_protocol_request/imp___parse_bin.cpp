// Generated, do not edit: run src/generated/generator/generate.py.
// Schema: schemas/vantor_protocol_request.json
#include "codec/image/vantor_protocol_request/imp___parse_bin.h"

#include <cstdint>

#include "support/binary_support.h"

namespace Image::Nvantor_protocol_request {

namespace {

constexpr char kFingerprint[] = "d95b246cca0c3b04d105771d58246fa0e706a6d44ac97d6cb4bab99390a02582";

void read_members(Write::Cupload& node, Instream stream) {
  node.set_image_size(binary_support::read_number(stream));
  node.set_stack_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cselect& node, Instream stream) {
  node.set_stack_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Crename& node, Instream stream) {
  node.set_new_name(binary_support::read_text(stream).c_str());
  node.set_old_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cdelete& node, Instream stream) {
  node.set_stack_name(binary_support::read_text(stream).c_str());
}

void read_members(Write::Cvantor_protocol_request& node, Instream stream) {
  switch (binary_support::read_size(stream)) {
    case 0: {  // delete
      Write::Cdelete variant = node.setto_delete__type();
      read_members(variant, stream);
      break;
    }
    case 1:  // list
      node.setto_list__type();
      break;
    case 2: {  // rename
      Write::Crename variant = node.setto_rename__type();
      read_members(variant, stream);
      break;
    }
    case 3: {  // select
      Write::Cselect variant = node.setto_select__type();
      read_members(variant, stream);
      break;
    }
    case 4: {  // upload
      Write::Cupload variant = node.setto_upload__type();
      read_members(variant, stream);
      break;
    }
    default:
      binary_support::fail_unknown_tag();
  }
}

}  // namespace

void load_bin__vantor_protocol_request(Write::Cvantor_protocol_request root, Instream stream) {
  binary_support::read_fingerprint(stream, kFingerprint);
  read_members(root, stream);
  binary_support::read_end(stream);
}

}  // namespace Image::Nvantor_protocol_request
