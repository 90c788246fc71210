# extractor: the program is a thin main over tools_extractor, which links no JSON code.
add_library(tools_extractor STATIC ${CMAKE_CURRENT_LIST_DIR}/extractor.cpp)
target_link_libraries(tools_extractor PUBLIC cli_extractor tools_records tools_runtime)

add_executable(extractor ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(extractor PRIVATE tools_extractor)
