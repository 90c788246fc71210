# Generated, do not edit: run src/generated/generator/generate.py.
# Schema: schemas/vantor_protocol_request.json
add_library(msg_vantor_protocol_request STATIC
  ${CMAKE_CURRENT_LIST_DIR}/imp___internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___Iread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___Iwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___managed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___meta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imp___serialize_bin.cpp
)
target_link_libraries(msg_vantor_protocol_request PUBLIC msg_support msg_binary_support)
