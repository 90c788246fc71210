/*
 * libFuzzer entry point for stack management protocol objects: each input goes through
 * decoder_fuzz::check, decoding with load_bin__stack_management_protocol_object and re-encoding
 * with encode_stack_management_protocol_object.
 */
#include "codec/test_codec.h"
#include "decoder_fuzz.h"
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Quorvel::Nstack_management_protocol_object;
  return decoder_fuzz::check<ManagedCstack_management_protocol_object>(
      data, size, load_bin__stack_management_protocol_object,
      [](ManagedCstack_management_protocol_object& owner) { return encode_stack_management_protocol_object(owner); });
}
