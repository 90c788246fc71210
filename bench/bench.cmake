# Benchmark helpers of korrin (run by bench/run_bench.py, never by ctest).
add_executable(bench_sink ${CMAKE_CURRENT_LIST_DIR}/bench_sink.cpp)
target_link_libraries(bench_sink PRIVATE korrin_app_server_lib)
add_executable(bench_plain_writer ${CMAKE_CURRENT_LIST_DIR}/plain_writer.cpp)
add_executable(bench_plain_reader ${CMAKE_CURRENT_LIST_DIR}/plain_reader.cpp)
