# Tests of the image tools' record types, binary records and archive index.
find_program(TOOLS_PYTHON3 python3 REQUIRED)

add_unit_test(tools_records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
  LIBS tools_records)

add_unit_test(tools_version_info_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_info_test.cpp
  LIBS tools_records tools_test_support)

add_unit_test(tools_archive_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp
  LIBS tools_records test_support tools_test_support)

# The generated record units must be what the generator writes today.
add_test(NAME tools_records_generated_up_to_date
  COMMAND ${TOOLS_PYTHON3} ${CMAKE_SOURCE_DIR}/src/tools/records/gen_records.py
          --check ${CMAKE_SOURCE_DIR}/src/tools/records/generated)
