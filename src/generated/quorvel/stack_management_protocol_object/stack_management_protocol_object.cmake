# Generated, do not edit: run src/generated/generator/generate.py.
# Schema: schemas/stack_management_protocol_object.json
add_library(msg_stack_management_protocol_object STATIC
  ${CMAKE_CURRENT_LIST_DIR}/imp___internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___Iread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___Iwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___managed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___meta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___parse_bin.cpp
)
target_link_libraries(msg_stack_management_protocol_object PUBLIC msg_support msg_binary_support)
