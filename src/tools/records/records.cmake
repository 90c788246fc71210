# Record types of the image tools, their binary readers and writer, and the archive index.
# Nothing here links yajl: extractor links this library alone.
set(TOOLS_RECORDS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(tools_records STATIC
  ${TOOLS_RECORDS_DIR}/generated/data___stables.cpp
  ${TOOLS_RECORDS_DIR}/generated/image___archive_index.cpp
  ${TOOLS_RECORDS_DIR}/generated/image___version_info.cpp
  ${TOOLS_RECORDS_DIR}/archive.cpp
  ${TOOLS_RECORDS_DIR}/bin_io.cpp
  ${TOOLS_RECORDS_DIR}/records_support.cpp
  ${TOOLS_RECORDS_DIR}/version_info.cpp
  ${TOOLS_RECORDS_DIR}/version_info_writer.cpp)
target_link_libraries(tools_records PUBLIC tools_runtime)
