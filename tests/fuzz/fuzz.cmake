# libFuzzer targets for the two decoders korrin runs on the server's bytes. They need clang and
# are configured only with -DFUZZ=ON (tests/fuzz/run_fuzzers.sh does that in a build directory of
# its own), so the ordinary build and the sanitizer run stay with g++.
option(FUZZ "Build the decoder fuzzers (clang only; every target instrumented for coverage)" OFF)

add_unit_test(msg_fuzz_corpus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/corpus_test.cpp
  LIBS msg_stack_management_protocol_object msg_vantor_protocol_reply
  DEFINITIONS FUZZ_CORPUS_DIR="${CMAKE_CURRENT_LIST_DIR}/corpus")

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT SANITIZE)
    message(FATAL_ERROR "FUZZ=ON needs clang (CMAKE_CXX_COMPILER=clang++) and SANITIZE=ON")
  endif()
  # Coverage for every library the decoders run through, not only the fuzz targets; the flags
  # of a directory are read at its end, so this reaches the targets defined before it too.
  string(APPEND CMAKE_C_FLAGS " -fsanitize=fuzzer-no-link")
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")
  foreach(_decoder object reply)
    add_executable(fuzz_${_decoder}_decoder ${CMAKE_CURRENT_LIST_DIR}/${_decoder}_decoder_fuzz.cpp)
    target_compile_options(fuzz_${_decoder}_decoder PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${_decoder}_decoder PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${_decoder}_decoder PRIVATE msg_test_codec)
  endforeach()
endif()
