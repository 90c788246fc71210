add_unit_test(toolbox_buffer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/buffer_test.cpp LIBS toolbox_buffer)
add_unit_test(toolbox_stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp
              LIBS toolbox_instream toolbox_outstream test_support)
add_unit_test(toolbox_fs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fs_test.cpp LIBS toolbox_fs test_support)
