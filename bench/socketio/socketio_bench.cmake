# Load and fault test of the asynchronous socket layer; bounded, loopback and a temporary path only.
add_executable(socketio_echo_load ${CMAKE_CURRENT_LIST_DIR}/echo_load.cpp)
target_link_libraries(socketio_echo_load PRIVATE toolbox_socketio test_support)
target_include_directories(socketio_echo_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/lib/toolbox/socketio)
add_test(NAME socketio_echo_load COMMAND socketio_echo_load)
set_tests_properties(socketio_echo_load PROPERTIES TIMEOUT 900 ENVIRONMENT "LC_ALL=C;TZ=UTC")
