# korrin end to end against the scripted application server, and its display rules in process.
add_library(korrin_session_support STATIC ${CMAKE_CURRENT_LIST_DIR}/session.cpp)
target_link_libraries(korrin_session_support PUBLIC korrin_app_server_lib test_support)
target_compile_definitions(korrin_session_support PUBLIC KORRIN_PATH="$<TARGET_FILE:korrin>")
add_dependencies(korrin_session_support korrin)

foreach(_korrin_test actions session malformed)
  add_unit_test(korrin_${_korrin_test}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_korrin_test}_test.cpp
    LIBS korrin_session_support)
endforeach()

add_unit_test(korrin_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp
  LIBS korrin_client)

add_unit_test(korrin_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
  LIBS korrin_client korrin_app_server_lib)
