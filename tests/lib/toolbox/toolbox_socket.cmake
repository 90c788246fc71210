add_unit_test(toolbox_socket_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_test_support.cpp ${CMAKE_CURRENT_LIST_DIR}/socket_test.cpp
  LIBS toolbox_socket test_support)
add_unit_test(toolbox_socket_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_test_support.cpp ${CMAKE_CURRENT_LIST_DIR}/socket_stream_test.cpp
  LIBS toolbox_socket test_support)
