# extractor runs as a process on fixture archives.
add_unit_test(tools_extractor_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/extractor_test.cpp
  LIBS test_support tools_runtime tools_test_support
  DEFINITIONS EXTRACTOR_PATH="$<TARGET_FILE:extractor>")
add_dependencies(tools_extractor_program_test extractor)
