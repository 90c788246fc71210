# The image tools' own runtime library: extractor and tamsel link it and nothing of the toolbox.
# Only the header-only stream layout toolbox/stream_t.h is shared, hence the src/lib include root.
add_library(tools_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bucket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dymarray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dympage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dympool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/require.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp)
target_include_directories(tools_runtime PUBLIC ${CMAKE_SOURCE_DIR}/src/tools ${CMAKE_SOURCE_DIR}/src/lib)
