add_unit_test(toolbox_fs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fs_test.cpp LIBS toolbox_fs test_support)
