add_unit_test(msg_vantor_protocol_reply_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantor_protocol_reply_test.cpp
  LIBS msg_vantor_protocol_reply msg_test_support)
