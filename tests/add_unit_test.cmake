# add_unit_test(<name> SOURCES <files...> LIBS <targets...> [DEFINITIONS <defs...>] [STARTS_KORRIN])
# A GoogleTest program registered with CTest, one CTest entry per test case.
#
# STARTS_KORRIN: the tests run the built korrin as a process. They get its path as KORRIN_PATH,
# are built after it, and carry the label starts_korrin, by which the memcheck stage selects
# them. Linking a library whose STARTS_KORRIN property is set implies it.
function(add_unit_test name)
  cmake_parse_arguments(ARG "STARTS_KORRIN" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # Test code is compiled without optimisation: it halves the build, and the code under test
  # keeps the project's flags.
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  set(starts_korrin ${ARG_STARTS_KORRIN})
  foreach(lib IN LISTS ARG_LIBS)
    if(TARGET ${lib})
      get_target_property(lib_starts_korrin ${lib} STARTS_KORRIN)
      if(lib_starts_korrin)
        set(starts_korrin ON)
      endif()
    endif()
  endforeach()
  # Labelled with the executable's name, so that a run can pick whole executables (ctest -L),
  # including tests added to them later. The discovery writes a list property out as separate
  # words, of which only the first would reach the tests: each value is given with a key of its
  # own, and ctest gathers them.
  set(labels LABELS ${name})
  if(starts_korrin)
    target_compile_definitions(${name} PRIVATE KORRIN_PATH="$<TARGET_FILE:korrin>")
    add_dependencies(${name} korrin)
    list(APPEND labels LABELS starts_korrin)
  endif()
  # NO_PRETTY_VALUES: a test's CTest name is its gtest name alone, without the printed
  # parameter, so that names stay short and the same from one build to the next.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES ${labels} TIMEOUT 300 ENVIRONMENT LC_ALL=C ENVIRONMENT TZ=UTC)
endfunction()
