/*
 * libFuzzer entry point for vantor protocol replies: each input goes through decoder_fuzz::check,
 * decoding with load_bin__vantor_protocol_reply and re-encoding with encode_vantor_protocol_reply,
 * which finalizes the owner first.
 */
#include "codec/test_codec.h"
#include "decoder_fuzz.h"
#include "image/vantor_protocol_reply/imp___parse_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Image::Nvantor_protocol_reply;
  return decoder_fuzz::check<ManagedCvantor_protocol_reply>(
      data, size, load_bin__vantor_protocol_reply,
      [](ManagedCvantor_protocol_reply& owner) { return encode_vantor_protocol_reply(owner); });
}
