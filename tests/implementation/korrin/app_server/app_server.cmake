# The scripted stand-in for the application server: a library for the end-to-end tests and a
# standalone program with a canned scenario for the demo.
add_library(korrin_app_server_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire.cpp)
target_include_directories(korrin_app_server_lib PUBLIC ${CMAKE_SOURCE_DIR}/tests/implementation)
find_package(Threads REQUIRED)
target_link_libraries(korrin_app_server_lib PUBLIC msg_test_codec Threads::Threads)

add_executable(korrin_app_server ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp)
target_link_libraries(korrin_app_server PRIVATE korrin_app_server_lib)
