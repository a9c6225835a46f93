# Search benchmark: masks with many stars, a Title search over 40,000
# records, relisting under a filter, and a Body search over 1,000 and 10,000
# text attachments.
add_executable(bench_search search_bench.cpp)
target_include_directories(bench_search PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_search PRIVATE dovrel_query)
set_target_properties(bench_search PROPERTIES AUTOMOC OFF)
# With the desktop program's libraries the Body search runs the real
# rich-text reader; without them a stand-in text pass.
if(TARGET dovrel_richtext)
  target_link_libraries(bench_search PRIVATE dovrel_richtext)
  target_compile_definitions(bench_search PRIVATE DOVREL_BENCH_RICHTEXT)
endif()
