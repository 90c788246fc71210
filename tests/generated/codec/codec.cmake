# Generated, do not edit: run src/generated/generator/generate.py.
# The test-only codec; never linked into korrin.
add_library(msg_test_codec STATIC
  ${CMAKE_CURRENT_LIST_DIR}/quorvel/stack_management_protocol_command/imp___parse_bin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quorvel/stack_management_protocol_command/test_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quorvel/stack_management_protocol_object/imp___serialize_bin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quorvel/stack_management_protocol_object/test_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/vantor_protocol_reply/imp___serialize_bin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/vantor_protocol_reply/test_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/vantor_protocol_request/imp___parse_bin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image/vantor_protocol_request/test_codec.cpp
)
target_include_directories(msg_test_codec PUBLIC ${CMAKE_SOURCE_DIR}/tests/generated)
target_link_libraries(msg_test_codec PUBLIC msg_stack_management_protocol_command msg_stack_management_protocol_object msg_vantor_protocol_reply msg_vantor_protocol_request msg_binary_support)
