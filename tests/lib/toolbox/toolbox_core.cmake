add_unit_test(toolbox_basic_types_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_types_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/owned_fd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/retry_eintr_test.cpp
  LIBS toolbox_basic_types)
add_unit_test(toolbox_runtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_test.cpp LIBS toolbox_runtime test_support)
