# korrin's shell, download and replace flow end to end against the scripted application server.
foreach(_korrin_test shell download replace)
  add_unit_test(korrin_${_korrin_test}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_korrin_test}_test.cpp
    LIBS korrin_session_support)
endforeach()

add_unit_test(korrin_replace_names_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replace_names_test.cpp
  LIBS korrin_client)
