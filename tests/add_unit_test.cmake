# add_unit_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program registered with CTest, one CTest entry per test case.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # Test code is compiled without optimisation: it halves the build, and the code under test
  # keeps the project's flags.
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  # Labelled with the executable's name, so that a run can pick whole executables
  # (ctest -L), including tests added to them later. The discovery writes a list property out
  # as separate words, of which only the first would reach the tests: each variable is an
  # ENVIRONMENT of its own, and ctest gathers them.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${name} TIMEOUT 300 ENVIRONMENT LC_ALL=C ENVIRONMENT TZ=UTC)
endfunction()
