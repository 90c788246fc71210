# Tests of the tools' JSON layer: lexer, generator, stables reader and version record writer.
add_unit_test(tools_json_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stables_json_test.cpp
  LIBS tools_json tools_test_support)
