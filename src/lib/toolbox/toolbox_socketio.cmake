# The asynchronous socket layer: objects, listeners and clients, datagram endpoints, the loop,
# message framing.
set(TOOLBOX_SOCKETIO_DIR ${CMAKE_CURRENT_LIST_DIR}/imp/socketio)

add_library(toolbox_socketio STATIC
  ${TOOLBOX_SOCKETIO_DIR}/descriptors.cpp
  ${TOOLBOX_SOCKETIO_DIR}/endpoint.cpp
  ${TOOLBOX_SOCKETIO_DIR}/framing.cpp
  ${TOOLBOX_SOCKETIO_DIR}/objects.cpp
  ${TOOLBOX_SOCKETIO_DIR}/poll.cpp
  ${TOOLBOX_SOCKETIO_DIR}/stream_sockets.cpp)
target_link_libraries(toolbox_socketio PUBLIC toolbox_buffer toolbox_fs toolbox_runtime)
