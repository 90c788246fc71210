add_unit_test(toolbox_socketio_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/socketio_test_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_sockets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/poll_test.cpp
  LIBS toolbox_socketio test_support)
