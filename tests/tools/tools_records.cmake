# Tests of the image tools' record types, binary records, archive index and JSON layer.
find_program(TOOLS_PYTHON3 python3 REQUIRED)

add_unit_test(tools_records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
  LIBS tools_records)
target_include_directories(tools_records_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

add_unit_test(tools_version_info_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_info_test.cpp
  LIBS tools_records)
target_include_directories(tools_version_info_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

add_unit_test(tools_archive_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp
  LIBS tools_records test_support
  DEFINITIONS
    PYTHON3_PATH="${TOOLS_PYTHON3}"
    MAKE_IMAGE_PATH="${CMAKE_CURRENT_LIST_DIR}/fixtures/make_image.py")
target_include_directories(tools_archive_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

add_unit_test(tools_json_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stables_json_test.cpp
  LIBS tools_json)
target_include_directories(tools_json_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
