# tamsel: the program is a thin main over tools_tamsel, which brings in the JSON layer (yajl).
add_library(tools_tamsel STATIC ${CMAKE_CURRENT_LIST_DIR}/tamsel.cpp)
target_link_libraries(tools_tamsel PUBLIC cli_tamsel tools_json tools_records tools_runtime)

add_executable(tamsel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tamsel PRIVATE tools_tamsel)
