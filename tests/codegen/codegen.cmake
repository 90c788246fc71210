# The checked-in generated sources must be exactly what codegen makes of its schemas, with no
# stale file left in a generated directory; the second test shows that --check finds each fault.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME codegen_outputs_are_current
    COMMAND ${Python3_EXECUTABLE} -B -m codegen --check
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  add_test(NAME codegen_check_reports_stale_files
    COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_CURRENT_LIST_DIR}/check_test.py)
else()
  message(WARNING "python3 not found: the codegen tests are not run")
endif()
