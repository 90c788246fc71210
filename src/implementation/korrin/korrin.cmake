# The client program. main.cpp stays thin: the work lives in libraries that tests link too.
add_executable(korrin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(korrin PRIVATE cli_korrin)
