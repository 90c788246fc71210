# extractor and tamsel run as processes on fixture archives and documents.
find_program(TOOLS_PROGRAMS_PYTHON3 python3 REQUIRED)
set(TOOLS_PROGRAMS_DEFINITIONS
  EXTRACTOR_PATH="$<TARGET_FILE:extractor>"
  TAMSEL_PATH="$<TARGET_FILE:tamsel>"
  PYTHON3_PATH="${TOOLS_PROGRAMS_PYTHON3}"
  MAKE_IMAGE_PATH="${CMAKE_SOURCE_DIR}/tests/tools/fixtures/make_image.py")

add_unit_test(tools_extractor_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/extractor_test.cpp
  LIBS test_support tools_runtime
  DEFINITIONS ${TOOLS_PROGRAMS_DEFINITIONS})
target_include_directories(tools_extractor_program_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
add_dependencies(tools_extractor_program_test extractor)

add_unit_test(tools_tamsel_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tamsel_test.cpp
  LIBS test_support tools_runtime
  DEFINITIONS ${TOOLS_PROGRAMS_DEFINITIONS})
target_include_directories(tools_tamsel_program_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
add_dependencies(tools_tamsel_program_test extractor tamsel)
