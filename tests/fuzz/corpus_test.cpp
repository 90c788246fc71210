// The fuzzers' seed corpus must stay valid messages, or the fuzzers start from failures only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "image/vantor_protocol_reply/imp___managed.h"
#include "image/vantor_protocol_reply/imp___parse_bin.h"
#include "quorvel/stack_management_protocol_object/imp___managed.h"
#include "quorvel/stack_management_protocol_object/imp___parse_bin.h"
#include "toolbox/instream_imp.h"

namespace {

// Loads every file of one corpus subdirectory into a fresh Owner through load and then finalizes
// it. An Error becomes a failure carrying its message and the loop moves on to the next seed,
// while any other exception escapes and ends the test.
template <class Owner, class Load>
void expect_every_seed_decodes(const char* directory, Load load) {
  int seeds = 0;
  // A missing subdirectory makes directory_iterator throw, which also fails the test.
  for (const auto& file : std::filesystem::directory_iterator(std::string(FUZZ_CORPUS_DIR) + "/" + directory)) {
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Owner owner;
    try {
      InstreamMemImpl memory(bytes.data(), bytes.size());
      load(owner.as_writeable(), memory.stream());
      // This stays inside the try, so an Error raised by finalize is reported against this seed
      // too.
      owner.finalize();
    } catch (const Error& error) {
      ADD_FAILURE() << error.message;
    }
    ++seeds;
  }
  // Without this check, an empty or misnamed directory would pass having checked nothing.
  EXPECT_GT(seeds, 0) << "no seeds in " << directory;
}

TEST(FuzzCorpus, EverySeedIsAValidMessage) {
  expect_every_seed_decodes<Quorvel::Nstack_management_protocol_object::ManagedCstack_management_protocol_object>(
      "object", Quorvel::Nstack_management_protocol_object::load_bin__stack_management_protocol_object);
  expect_every_seed_decodes<Image::Nvantor_protocol_reply::ManagedCvantor_protocol_reply>(
      "reply", Image::Nvantor_protocol_reply::load_bin__vantor_protocol_reply);
}

}  // namespace
