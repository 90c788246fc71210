# Message framing of the asynchronous socket layer, the socket-message streams over it, the
# runtime's door to the layer, and interop with the toolbox's blocking socket streams.
add_unit_test(toolbox_socketio_framing_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/socketio_test_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framing_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sock_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_door_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interop_test.cpp
  LIBS toolbox_socketio toolbox_instream toolbox_outstream toolbox_socket test_support
    msg_stack_management_protocol_object msg_test_codec)
