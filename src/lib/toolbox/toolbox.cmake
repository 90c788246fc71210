# The runtime toolbox: one static library per unit.
set(TOOLBOX_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(toolbox_basic_types STATIC ${TOOLBOX_DIR}/imp/basic_types.cpp)
target_include_directories(toolbox_basic_types PUBLIC ${CMAKE_SOURCE_DIR}/src/lib)

add_library(toolbox_runtime STATIC ${TOOLBOX_DIR}/imp/runtime.cpp)
# The runtime starts and drives the asynchronous socket layer, which logs through the runtime:
# a cycle of static libraries, which CMake resolves by repeating them on the link line.
target_link_libraries(toolbox_runtime PUBLIC toolbox_basic_types toolbox_socketio)
