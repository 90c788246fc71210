# Assertions shared by the message API tests.
add_library(msg_test_support INTERFACE)
target_include_directories(msg_test_support INTERFACE ${CMAKE_SOURCE_DIR}/tests/generated)
target_link_libraries(msg_test_support INTERFACE toolbox_basic_types)

add_executable(msg_misuse_probe ${CMAKE_CURRENT_LIST_DIR}/misuse_probe.cpp)
target_link_libraries(msg_misuse_probe PRIVATE
  msg_stack_management_protocol_command msg_stack_management_protocol_object
  msg_vantor_protocol_request msg_vantor_protocol_reply)

add_unit_test(msg_misuse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/misuse_test.cpp
  LIBS test_support
  DEFINITIONS MISUSE_PROBE_PATH="$<TARGET_FILE:msg_misuse_probe>")
add_dependencies(msg_misuse_test msg_misuse_probe)
