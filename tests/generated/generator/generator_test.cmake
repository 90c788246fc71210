# The checked-in message API units must be exactly what the generator makes of the schemas.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME msg_generated_sources_are_current
    COMMAND ${Python3_EXECUTABLE} -B -m codegen --check
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
else()
  message(WARNING "python3 not found: msg_generated_sources_are_current is not run")
endif()
