# Search window benchmark: the window's filters and searches on a real
# workspace (needs the desktop program's libraries).
if(TARGET dovrel_search)
  add_executable(bench_search_window search_window_bench.cpp)
  target_link_libraries(bench_search_window PRIVATE dovrel_search dovrel_test_support)
endif()
