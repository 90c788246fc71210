# The client: the library holds everything (the tests link it too), the program is main alone.
add_library(korrin_client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_point.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replace.cpp)
target_include_directories(korrin_client PUBLIC ${CMAKE_SOURCE_DIR}/src/implementation)
target_link_libraries(korrin_client PUBLIC
  cli_korrin
  msg_vantor_protocol_request
  msg_vantor_protocol_reply
  msg_stack_management_protocol_command
  msg_stack_management_protocol_object
  toolbox_socket
  toolbox_instream
  toolbox_outstream
  toolbox_runtime)

add_executable(korrin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(korrin PRIVATE korrin_client)
