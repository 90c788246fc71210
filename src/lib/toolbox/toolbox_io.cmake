# Buffers, file-system paths and the memory and file streams of the toolbox.
set(TOOLBOX_IO_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(toolbox_fs STATIC ${TOOLBOX_IO_DIR}/imp/io/fs.cpp)
target_link_libraries(toolbox_fs PUBLIC toolbox_basic_types)

add_library(toolbox_buffer STATIC ${TOOLBOX_IO_DIR}/imp/buffer.cpp)
add_library(toolbox_instream STATIC ${TOOLBOX_IO_DIR}/imp/io/instream_imp.cpp)
add_library(toolbox_outstream STATIC ${TOOLBOX_IO_DIR}/imp/io/outstream_imp.cpp)

# Buffer reads a whole Instream and every input stream owns a Buffer: the two static libraries
# depend on each other, which CMake resolves by repeating them on the link line.
target_link_libraries(toolbox_buffer PUBLIC toolbox_runtime toolbox_instream)
target_link_libraries(toolbox_instream PUBLIC toolbox_buffer toolbox_fs toolbox_runtime)
target_link_libraries(toolbox_outstream PUBLIC toolbox_buffer toolbox_fs toolbox_runtime)
# The socket-message streams read and write messages of the asynchronous socket layer.
target_link_libraries(toolbox_instream PUBLIC toolbox_socketio)
target_link_libraries(toolbox_outstream PUBLIC toolbox_socketio)
