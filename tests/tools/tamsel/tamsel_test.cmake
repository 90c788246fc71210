# tamsel runs as a process on fixture records and documents; extractor writes one of its inputs.
add_unit_test(tools_tamsel_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tamsel_test.cpp
  LIBS test_support tools_runtime tools_test_support
  DEFINITIONS EXTRACTOR_PATH="$<TARGET_FILE:extractor>" TAMSEL_PATH="$<TARGET_FILE:tamsel>")
add_dependencies(tools_tamsel_program_test extractor tamsel)
