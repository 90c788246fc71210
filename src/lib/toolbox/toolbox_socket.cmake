# The socket API: addresses, framed messages, poll sets and the chunked and zero-terminated
# socket streams.
add_library(toolbox_socket STATIC
  ${CMAKE_CURRENT_LIST_DIR}/imp/socket/socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp/socket/socket_stream.cpp)
target_include_directories(toolbox_socket PUBLIC ${CMAKE_SOURCE_DIR}/src/lib)
# Only for the always-on precondition checks.
target_link_libraries(toolbox_socket PUBLIC toolbox_basic_types)
