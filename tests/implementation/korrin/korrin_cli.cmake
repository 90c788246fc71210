add_unit_test(korrin_command_line_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS test_support
  DEFINITIONS KORRIN_PATH="$<TARGET_FILE:korrin>")
add_dependencies(korrin_command_line_test korrin)
