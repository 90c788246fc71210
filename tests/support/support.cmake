add_library(test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/subprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probes.cpp)
target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
# Transitional: the image tools' tests still name these headers without support/.
target_include_directories(test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
