add_unit_test(toolbox_socketio_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/socketio_test_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_sockets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/poll_test.cpp
  LIBS toolbox_socketio test_support)

# Load and fault test of the asynchronous socket layer; bounded, loopback and a temporary path only.
add_executable(socketio_echo_load ${CMAKE_CURRENT_LIST_DIR}/echo_load.cpp)
target_link_libraries(socketio_echo_load PRIVATE toolbox_socketio test_support)
add_test(NAME socketio_echo_load COMMAND socketio_echo_load)
set_tests_properties(socketio_echo_load PROPERTIES TIMEOUT 900 ENVIRONMENT "LC_ALL=C;TZ=UTC")
