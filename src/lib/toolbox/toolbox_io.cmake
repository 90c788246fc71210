# Buffers, file-system paths and the memory and file streams of the toolbox.
set(TOOLBOX_IO_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(toolbox_fs STATIC ${TOOLBOX_IO_DIR}/imp/io/fs.cpp)
target_link_libraries(toolbox_fs PUBLIC toolbox_basic_types)
