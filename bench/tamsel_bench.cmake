# Reference program of the tamsel benchmark (run by bench/tools_bench.py, never by ctest).
add_executable(bench_yajl_parse ${CMAKE_CURRENT_LIST_DIR}/yajl_parse.cpp)
target_link_libraries(bench_yajl_parse PRIVATE PkgConfig::YAJL)
