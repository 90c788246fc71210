# Helpers that the tools' tests share: record byte builders, program runs, usage texts, and the
# fixture archive writer (tests/tools/fixtures/make_image.py) that tool_runs.h runs.
find_program(TOOLS_PYTHON3 python3 REQUIRED)

add_library(tools_test_support INTERFACE)
target_include_directories(tools_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(tools_test_support INTERFACE
  PYTHON3_PATH="${TOOLS_PYTHON3}"
  MAKE_IMAGE_PATH="${CMAKE_SOURCE_DIR}/tests/tools/fixtures/make_image.py")
