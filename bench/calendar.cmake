# Calendar benchmark: the workspace's listing with the calendar shown against
# the tree listing alone, on 40,003 records (needs the desktop program's
# libraries).
if(TARGET dovrel_workspace)
  add_executable(bench_calendar calendar_bench.cpp)
  target_link_libraries(bench_calendar PRIVATE dovrel_workspace dovrel_test_support)
endif()
