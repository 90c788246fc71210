# The JSON layer over yajl, the stables reader and the JSON writer of the version record:
# tamsel's alone, so that extractor never links yajl.
add_library(tools_json STATIC
  ${CMAKE_CURRENT_LIST_DIR}/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stables_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_info_json.cpp)
target_link_libraries(tools_json PUBLIC tools_records tools_runtime PkgConfig::YAJL)
