# Header-only machinery shared by the generated message APIs, and their include root.
add_library(msg_support INTERFACE)
target_include_directories(msg_support INTERFACE ${CMAKE_SOURCE_DIR}/src/generated)
target_link_libraries(msg_support INTERFACE toolbox_basic_types)

# The byte layout behind the generated encoders and decoders.
add_library(msg_binary_support STATIC ${CMAKE_CURRENT_LIST_DIR}/binary_support.cpp)
target_link_libraries(msg_binary_support PUBLIC msg_support toolbox_instream toolbox_outstream)
