add_unit_test(cli_parser_records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parser_records_test.cpp
  LIBS cli_korrin cli_extractor cli_tamsel)

# The tools do not show their parsed record: each driver parses like its tool and prints it.
add_executable(cli_extractor_driver ${CMAKE_CURRENT_LIST_DIR}/extractor_driver.cpp)
target_link_libraries(cli_extractor_driver PRIVATE cli_extractor)
add_executable(cli_tamsel_driver ${CMAKE_CURRENT_LIST_DIR}/tamsel_driver.cpp)
target_link_libraries(cli_tamsel_driver PRIVATE cli_tamsel)

add_unit_test(cli_tools_command_line_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools_command_line_test.cpp
  LIBS test_support
  DEFINITIONS EXTRACTOR_DRIVER_PATH="$<TARGET_FILE:cli_extractor_driver>"
              TAMSEL_DRIVER_PATH="$<TARGET_FILE:cli_tamsel_driver>")
target_include_directories(cli_tools_command_line_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools)
add_dependencies(cli_tools_command_line_test cli_extractor_driver cli_tamsel_driver)
