# Header-only machinery shared by the generated message APIs, and their include root.
add_library(msg_support INTERFACE)
target_include_directories(msg_support INTERFACE ${CMAKE_SOURCE_DIR}/src/generated)
target_link_libraries(msg_support INTERFACE toolbox_basic_types)
